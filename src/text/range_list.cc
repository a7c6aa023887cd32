/*
 * Turns a comma-separated text into closed integer intervals and answers queries on them.
 * parseRangeList() cuts out the items and readItem() judges each one alone, so a bad item costs
 * only itself. Both queries walk the list linearly, since its intervals are unsorted and may
 * overlap.
 */
#include "text/range_list.h"

#include <utility>

#include "text/number_scan.h"
#include "text/stretches.h"

namespace {

// One item: a number or, when `hasColon`, two joined by a colon, with nothing but whitespace
// after it. False when it is anything else.
bool readItem(std::string_view item, bool hasColon, Interval* out) {
  int lower;
  if (!scanListInt(&item, &lower)) return false;
  int upper = lower;
  if (hasColon) {
    if (item.empty() || item.front() != ':') return false;
    item.remove_prefix(1);
    if (!scanListInt(&item, &upper)) return false;
    if (upper < lower) std::swap(lower, upper);
  }
  if (!trimSpace(item).empty()) return false;
  *out = Interval{lower, upper};
  return true;
}

}  // namespace

bool parseRangeList(RangeList* list, std::string_view text) {
  if (text.empty()) return true;
  // Clearing comes after the empty check, so "" keeps the old intervals while "," drops them and
  // adds none.
  list->intervals.clear();
  bool wellFormed = true;
  for (;;) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    // The search starts at byte 1, so ":5" counts as an item without a colon and fails as a single
    // number.
    bool hasColon = item.size() > 1 && item.find(':', 1) != std::string_view::npos;
    Interval interval;
    if (readItem(item, hasColon, &interval)) {
      list->intervals.push_back(interval);
    } else if (!item.empty()) {
      wellFormed = false;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return wellFormed;
}

bool rangeListContains(const RangeList& list, int number) {
  for (const Interval& interval : list.intervals) {
    if (interval.lower <= number && number <= interval.upper) return true;
  }
  return false;
}

int rangeListMax(const RangeList& list) {
  // Starting at -1 sets the floor: "-5:-2" gives -1, not -2.
  int max = -1;
  for (const Interval& interval : list.intervals) {
    if (interval.upper > max) max = interval.upper;
  }
  return max;
}
