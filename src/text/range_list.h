#pragma once

// RangeList: closed integer intervals read from a text such as "1,5,8:12,30"
// (the -R scan list and the -PI channel list). Intervals keep the order of
// the text; nothing is sorted or merged. A single number n is the interval
// n..n; "12:8" is stored as 8..12.

#include <string_view>
#include <vector>

struct Interval {
  int lower;
  int upper;
};

struct RangeList {
  std::vector<Interval> intervals;
};

// Replaces the intervals of *list by those of `text`. Items are separated by
// commas; an item holding a colon (after its first byte) is two numbers
// joined by the colon, any other item one number, each read by scanListInt()
// (text/number_scan.h: "010" is 10, "0x10" is 16); whitespace may stand around each number, but not
// between the first number and the colon. An empty item adds nothing. An empty text leaves the list
// unchanged. Returns false when an item is anything else
// ("94-96", "8:", "8 :12", "x"); such an item adds no interval, the others
// are kept.
bool parseRangeList(RangeList* list, std::string_view text);

// True when `number` lies in one of the intervals.
bool rangeListContains(const RangeList& list, int number);

// The largest upper bound, never less than -1 (-1 for an empty list).
int rangeListMax(const RangeList& list);
