/*
 * Checks what a text parses to, when a parse replaces the old intervals, and how the two queries
 * treat bounds and empty lists. The table of parse cases goes through parsed(), which starts from
 * a fresh list, so no case sees another's intervals. The replacement and maximum tests reuse one
 * list over several parses, so there the order of calls matters.
 */
#include "text/range_list.h"

#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

struct Parsed {
  Pairs intervals;
  bool wellFormed;
};

Parsed parsed(const char* text) {
  RangeList list;
  Parsed result;
  result.wellFormed = parseRangeList(&list, text);
  // Pairs have the == that Interval lacks, and comparing them as vectors checks the order of the
  // text too.
  for (const Interval& i : list.intervals) result.intervals.emplace_back(i.lower, i.upper);
  return result;
}

TEST(RangeList, Parse) {
  struct Case {
    const char* text;
    Pairs intervals;
    bool wellFormed;
  } cases[] = {
      {"1,5,8:12,30", {{1, 1}, {5, 5}, {8, 12}, {30, 30}}, true},
      {"30,1:3", {{30, 30}, {1, 3}}, true},
      {"12:8", {{8, 12}}, true},
      {"-3:2", {{-3, 2}}, true},
      {"0x10", {{16, 16}}, true},
      {"0x:1", {{0, 1}}, true},   // "0x" without a digit is 0
      {"010", {{10, 10}}, true},  // decimal, as zero-padded file names write it
      {"008:012", {{8, 12}}, true},
      {" 7", {{7, 7}}, true},
      {"8: 12", {{8, 12}}, true},
      {"1 , 2 ", {{1, 1}, {2, 2}}, true},
      // Empty items add nothing, and the items after them count.
      {"1,,3", {{1, 1}, {3, 3}}, true},
      {",5", {{5, 5}}, true},
      {"1,", {{1, 1}}, true},
      // Anything but numbers: refused, the good items are kept.
      {"5-8", {}, false},
      {"94x", {}, false},
      {"1,2:3:4", {{1, 1}}, false},
      {"x,2", {{2, 2}}, false},
      {"8:", {}, false},
      {"8 :12", {}, false},
      {":5", {}, false},
  };
  for (const Case& c : cases) {
    Parsed p = parsed(c.text);
    // The intervals are compared even when the parse is refused, which pins that "x,2" still
    // yields 2..2.
    EXPECT_EQ(p.intervals, c.intervals) << c.text;
    EXPECT_EQ(p.wellFormed, c.wellFormed) << c.text;
  }
}

TEST(RangeList, EmptyTextKeepsTheListAndReparseReplacesIt) {
  RangeList list;
  parseRangeList(&list, "1,2,3");
  parseRangeList(&list, "");
  EXPECT_EQ(list.intervals.size(), 3u);
  // The list shrinks from ten intervals to three here; a parse that only appended would end with 3
  // + 10 + 3 = 16.
  parseRangeList(&list, "1,2,3,4,5,6,7,8,9,10");
  parseRangeList(&list, "4,5,6");
  // ASSERT rather than EXPECT, since the next line reads element 0.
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
