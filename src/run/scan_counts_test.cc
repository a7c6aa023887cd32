/*
 * Tests the counts on both sides of the dense limit and the gap lists, which text() turns into
 * strings such as 23:24,26:30 so that a mismatch is easy to read.
 */
#include "run/scan_counts.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

std::string text(const std::vector<Interval>& intervals) {
  std::string s;
  for (const Interval& i : intervals) {
    if (!s.empty()) s += ',';
    s += std::to_string(i.lower);
    if (i.upper != i.lower) s += ':' + std::to_string(i.upper);
  }
  return s;
}

TEST(ScanNumberCounts, CountsDenseAndSparseNumbers) {
  ScanNumberCounts counts;
  // Number 1 comes three times; -3, INT_MAX and kDenseLimit itself lie outside the bit table and
  // take the map path.
  for (int n : {1, 5, 1, -3, INT_MAX, 1, ScanNumberCounts::kDenseLimit}) counts.add(n);
  EXPECT_EQ(counts.count(1), 3);
  EXPECT_EQ(counts.count(5), 1);
  EXPECT_EQ(counts.count(2), 0);
  EXPECT_EQ(counts.count(-3), 1);
  EXPECT_EQ(counts.count(INT_MAX), 1);
  EXPECT_EQ(counts.count(ScanNumberCounts::kDenseLimit), 1);
  EXPECT_EQ(counts.add(-3), 2);
}

TEST(ScanNumberCounts, UncountedNumbersAsMergedRanges) {
  ScanNumberCounts counts;
  // -1 is met through the map and splits -2:0 into two gaps; 31 lies just past 20:30 and must not
  // change the gap 26:30.
  for (int n : {20, 21, 22, 25, 31, -1}) counts.add(n);
  struct Case {
    const char* asked;
    size_t most;
    const char* missing;
  } cases[] = {
      {"20:30", 10, "23:24,26:30"},
      {"30,20:24,28:29", 10, "23:24,28:30"},  // merged and ordered
      {"20:22,25", 10, ""},
      {"-2:0", 10, "-2,0"},
      {"1:999999", 1, "1:19,23:24"},  // the first `most` and one more
      {"2147483640:2147483647", 10, "2147483640:2147483647"},
  };
  for (const Case& c : cases) {
    RangeList asked;
    parseRangeList(&asked, c.asked);
    EXPECT_EQ(text(uncountedNumbers(asked, counts, c.most)), c.missing) << c.asked;
  }
}

}  // namespace
