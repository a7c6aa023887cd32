#include "run/scan_counts.h"

#include <algorithm>
#include <bit>
#include <cstdint>

namespace {

bool dense(int number) { return number >= 0 && number < ScanNumberCounts::kDenseLimit; }

}  // namespace

int ScanNumberCounts::add(int number) {
  if (dense(number)) {
    size_t word = static_cast<size_t>(number) / 64;
    uint64_t bit = uint64_t{1} << (number % 64);
    if (word >= met_.size()) {
      met_.resize(std::min(std::max(word + 1, met_.size() * 2), size_t{kDenseLimit / 64}), 0);
    }
    if ((met_[word] & bit) == 0) {
      met_[word] |= bit;
      return 1;
    }
    auto [it, added] = counts_.try_emplace(number, 1);
    return static_cast<int>(++it->second);
  }
  return static_cast<int>(++counts_[number]);
}

int ScanNumberCounts::count(int number) const {
  auto found = counts_.find(number);
  if (found != counts_.end()) return static_cast<int>(found->second);
  if (!dense(number)) return 0;
  size_t word = static_cast<size_t>(number) / 64;
  return word < met_.size() && (met_[word] >> (number % 64)) & 1 ? 1 : 0;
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
  for (size_t word = 0; word < counts.met_.size(); ++word) {
    for (uint64_t bits = counts.met_[word]; bits != 0; bits &= bits - 1) {
      met.push_back(static_cast<int>(word * 64 + static_cast<size_t>(std::countr_zero(bits))));
    }
  }
  for (const auto& [number, count] : counts.counts_) {
    if (!dense(number)) met.push_back(number);
  }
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
