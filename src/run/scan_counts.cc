/*
 * Counts scan numbers in two stores, a bit table and a map, and lists which requested numbers were
 * never counted. add() records the first meeting of a dense number in the table alone and uses the
 * map from the second on, so count() has to ask the map first. uncountedNumbers() walks the merged
 * request from one counted number to the next with nextMet(), and the stretches between them are
 * the gaps.
 */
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
      // At least doubling keeps growth cheap for rising numbers, and the cap of 16384 words has a
      // bit for every dense number. With 2 words held, number 200 falls in word 3 and the table
      // grows to 4.
      met_.resize(std::min(std::max(word + 1, met_.size() * 2), size_t{kDenseLimit / 64}), 0);
    }
    if ((met_[word] & bit) == 0) {
      met_[word] |= bit;
      return 1;
    }
    // The set bit stands for the first meeting, so the entry starts at 1 and the increment makes
    // it 2.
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

int64_t ScanNumberCounts::nextMet(int64_t from, int64_t to,
                                  const std::vector<int>& sortedSparse) const {
  int64_t best = to + 1;
  auto it = std::lower_bound(sortedSparse.begin(), sortedSparse.end(), from);
  if (it != sortedSparse.end() && *it <= to) best = *it;
  // The dense bits from `from` on, a word at a time.
  int64_t first = std::max<int64_t>(from, 0);
  // The search stays below the sparse hit and inside the table; with an empty table this is -1 and
  // the loop is skipped.
  int64_t last = std::min<int64_t>(
      {to, best - 1, int64_t{kDenseLimit} - 1, static_cast<int64_t>(met_.size()) * 64 - 1});
  for (int64_t n = first; n <= last;) {
    uint64_t bits = met_[static_cast<size_t>(n / 64)] >> (n % 64);
    if (bits != 0) {
      int64_t hit = n + std::countr_zero(bits);
      return hit <= last ? hit : best;
    }
    n = (n / 64 + 1) * 64;
  }
  return best;
}

std::vector<Interval> uncountedNumbers(const RangeList& asked, const ScanNumberCounts& counts,
                                       size_t most) {
  std::vector<Interval> gaps;
  if (asked.intervals.empty()) return gaps;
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
  // The numbers met outside the dense bits, ordered (few, in real files).
  std::vector<int> sparse;
  for (const auto& [number, count] : counts.counts_) {
    if (!dense(number)) sparse.push_back(number);
  }
  std::sort(sparse.begin(), sparse.end());

  for (const Interval& range : merged) {
    // 64 bits wide, since it passes INT_MAX after a range that ends there.
    int64_t next = range.lower;  // the first number of the range not yet accounted for
    while (next <= range.upper) {
      int64_t hit = counts.nextMet(next, range.upper, sparse);
      if (hit > next) gaps.push_back({static_cast<int>(next), static_cast<int>(hit - 1)});
      if (gaps.size() > most) return gaps;
      next = hit + 1;
    }
  }
  return gaps;
}
