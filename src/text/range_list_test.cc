#include "text/range_list.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

Pairs parsed(const char* text) {
  RangeList list;
  parseRangeList(&list, text);
  Pairs pairs;
  for (const Interval& i : list.intervals) pairs.emplace_back(i.lower, i.upper);
  return pairs;
}

TEST(RangeList, Parse) {
  struct Case {
    const char* text;
    Pairs intervals;
  } cases[] = {
      {"1,5,8:12,30", {{1, 1}, {5, 5}, {8, 12}, {30, 30}}},
      {"30,1:3", {{30, 30}, {1, 3}}},
      {"12:8", {{8, 12}}},
      {"-3:2", {{-3, 2}}},
      {"0x10", {{16, 16}}},
      {"010", {{8, 8}}},
      {"09", {{0, 0}}},
      {"5-8", {{5, 5}}},
      {" 7", {{7, 7}}},
      {"8: 12", {{8, 12}}},
      {"1,2:3:4", {{1, 1}, {2, 3}}},
      // Items without their bounds add nothing, and the items after them count.
      {"1,,3", {{1, 1}, {3, 3}}},
      {",5", {{5, 5}}},
      {"1,", {{1, 1}}},
      {"x,2", {{2, 2}}},
      {"8:", {}},
      {"8 :12", {}},
      {":5", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(parsed(c.text), c.intervals) << c.text;
}

TEST(RangeList, EmptyTextKeepsTheListAndReparseReplacesIt) {
  RangeList list;
  parseRangeList(&list, "1,2,3");
  parseRangeList(&list, "");
  EXPECT_EQ(list.intervals.size(), 3u);
  parseRangeList(&list, "1,2,3,4,5,6,7,8,9,10");
  parseRangeList(&list, "4,5,6");
  ASSERT_EQ(list.intervals.size(), 3u);
  EXPECT_EQ(list.intervals[0].lower, 4);
}

TEST(RangeList, ContainsBothEnds) {
  RangeList list;
  parseRangeList(&list, "8:12");
  EXPECT_TRUE(rangeListContains(list, 8));
  EXPECT_TRUE(rangeListContains(list, 12));
  EXPECT_FALSE(rangeListContains(list, 7));
  EXPECT_FALSE(rangeListContains(list, 13));
  EXPECT_FALSE(rangeListContains(RangeList{}, 0));
}

TEST(RangeList, MaxIsNeverBelowMinusOne) {
  RangeList list;
  EXPECT_EQ(rangeListMax(list), -1);
  parseRangeList(&list, "1,5,8:12,30");
  EXPECT_EQ(rangeListMax(list), 30);
  parseRangeList(&list, "-5:-2");
  EXPECT_EQ(rangeListMax(list), -1);
}

}  // namespace
