#include "run/scan_counts.h"

#include <algorithm>
#include <cstdint>

int ScanNumberCounts::add(int number) {
  if (number >= 0 && number < kDenseLimit) {
    size_t i = static_cast<size_t>(number);
    if (i >= dense_.size()) {
      dense_.resize(std::min(std::max(i + 1, dense_.size() * 2), size_t{kDenseLimit}), 0);
    }
    return static_cast<int>(++dense_[i]);
  }
  return static_cast<int>(++sparse_[number]);
}

int ScanNumberCounts::count(int number) const {
  if (number >= 0 && number < kDenseLimit) {
    size_t i = static_cast<size_t>(number);
    return i < dense_.size() ? static_cast<int>(dense_[i]) : 0;
  }
  auto found = sparse_.find(number);
  return found == sparse_.end() ? 0 : static_cast<int>(found->second);
}

std::vector<Interval> uncountedNumbers(const RangeList& asked, const ScanNumberCounts& counts,
                                       size_t most) {
  // The asked intervals, ordered and merged.
  std::vector<Interval> wanted = asked.intervals;
  std::sort(wanted.begin(), wanted.end(),
            [](const Interval& a, const Interval& b) { return a.lower < b.lower; });
  std::vector<Interval> merged;
  for (const Interval& i : wanted) {
    if (!merged.empty() && int64_t{i.lower} <= int64_t{merged.back().upper} + 1) {
      merged.back().upper = std::max(merged.back().upper, i.upper);
    } else {
      merged.push_back(i);
    }
  }
  // The numbers met, ordered.
  std::vector<int> met;
  for (size_t i = 0; i < counts.dense_.size(); ++i) {
    if (counts.dense_[i] != 0) met.push_back(static_cast<int>(i));
  }
  for (const auto& [number, count] : counts.sparse_) met.push_back(number);
  std::sort(met.begin(), met.end());

  std::vector<Interval> gaps;
  for (const Interval& range : merged) {
    int64_t next = range.lower;  // the first number of the range not yet accounted for
    auto it = std::lower_bound(met.begin(), met.end(), range.lower);
    for (; it != met.end() && *it <= range.upper; ++it) {
      if (*it > next) gaps.push_back({static_cast<int>(next), *it - 1});
      next = int64_t{*it} + 1;
      if (gaps.size() > most) return gaps;
    }
    if (next <= range.upper) gaps.push_back({static_cast<int>(next), range.upper});
    if (gaps.size() > most) return gaps;
  }
  return gaps;
}
