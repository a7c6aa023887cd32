#pragma once

// ScanNumberCounts: how often each scan number has been met in a run, for
// the occurrence names of repeated scan numbers, the list of scans and the
// note on scans asked for but not found. That a number from 0 to
// kDenseLimit - 1 (nearly all real numbering) was met is one bit of a table
// that grows with the highest such number (128 KiB at most); the counts of
// numbers met again, and the numbers outside that range, are kept in a map.
// So memory grows with the repeated and the unusual numbers only.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "text/range_list.h"

class ScanNumberCounts {
 public:
  static constexpr int kDenseLimit = 1 << 20;

  // Counts `number` once more; returns its count now (1 the first time).
  int add(int number);
  int count(int number) const;

 private:
  friend std::vector<Interval> uncountedNumbers(const RangeList&, const ScanNumberCounts&, size_t);
  // The smallest number met in from..to, or to + 1; `sortedSparse` holds the
  // numbers met outside the dense range, in order.
  int64_t nextMet(int64_t from, int64_t to, const std::vector<int>& sortedSparse) const;
  std::vector<uint64_t> met_;  // bit n: number n (below kDenseLimit) was met
  // Counts of the numbers met more than once, and of those outside the
  // dense range.
  std::unordered_map<int, uint32_t> counts_;
};

// The numbers of `asked` that `counts` never met, as ordered, merged
// intervals; at most `most` of them (the first ones), and one more when
// there are more, so that the caller can say so.
std::vector<Interval> uncountedNumbers(const RangeList& asked, const ScanNumberCounts& counts,
                                       size_t most);
