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
// commas; an item holding a colon (after its first byte) is "%i:%i", any
// other item "%i". An item whose bounds cannot be read (empty, not a number,
// "8:", "8 :12") adds no interval. An empty text leaves the list unchanged.
void parseRangeList(RangeList* list, std::string_view text);

// True when `number` lies in one of the intervals.
bool rangeListContains(const RangeList& list, int number);

// The largest upper bound, never less than -1 (-1 for an empty list).
int rangeListMax(const RangeList& list);
