#pragma once

// ScanNumberCounts: how often each scan number has been met in a run, for
// the occurrence names of repeated scan numbers, the list of scans and the
// note on scans asked for but not found. Numbers from 0 to kDenseLimit - 1
// (nearly all real numbering) are counted in a table that grows with the
// highest of them; others in a map. Memory grows with the numbers met, not
// with the file.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/range_list.h"

class ScanNumberCounts {
 public:
  static constexpr int kDenseLimit = 1 << 20;  // at most 4 MiB of counts

  // Counts `number` once more; returns its count now (1 the first time).
  int add(int number);
  int count(int number) const;

 private:
  friend std::vector<Interval> uncountedNumbers(const RangeList&, const ScanNumberCounts&,
                                                size_t);
  std::vector<uint32_t> dense_;
  std::unordered_map<int, uint32_t> sparse_;
};

// The numbers of `asked` that `counts` never met, as ordered, merged
// intervals; at most `most` of them (the first ones), and one more when
// there are more, so that the caller can say so.
std::vector<Interval> uncountedNumbers(const RangeList& asked, const ScanNumberCounts& counts,
                                       size_t most);
