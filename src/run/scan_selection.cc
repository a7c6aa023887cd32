/*
 * Parses the --scan text into keys and answers, from the options alone, whether a scan is selected
 * and where reading may stop. Keys outrank the -R list, and the list outranks the bounds. A scan's
 * number and command are tested separately, so a caller must combine both answers.
 */
#include "run/scan_selection.h"

#include <utility>

#include "text/number_scan.h"
#include "text/stretches.h"

namespace {

// One --scan item, as parseScanKeys reads it.
bool readKeyItem(std::string_view item, ScanKeyItem* out) {
  int lower;
  if (!scanListInt(&item, &lower)) return false;
  int upper = lower;
  int occurrence = 0;
  if (!item.empty() && item.front() == ':') {
    item.remove_prefix(1);
    if (!scanListInt(&item, &upper)) return false;
    // A reversed range is put in order, so "12:8" becomes 8 to 12; numberSelected() relies on
    // lower <= upper.
    if (upper < lower) std::swap(lower, upper);
  } else if (!item.empty() && item.front() == '.') {
    item.remove_prefix(1);
    if (!scanListInt(&item, &occurrence) || occurrence < 1) return false;
  }
  // Only blanks may remain: "8:12.1" leaves ".1" after the range and is refused.
  if (!trimSpace(item).empty()) return false;
  *out = ScanKeyItem{{lower, upper}, occurrence};
  return true;
}

}  // namespace

bool parseScanKeys(std::string_view text, std::vector<ScanKeyItem>* items) {
  items->clear();
  for (;;) {
    size_t comma = text.find(',');
    std::string_view item = text.substr(0, comma);
    ScanKeyItem key;
    if (readKeyItem(item, &key)) {
      items->push_back(key);
    } else if (!trimSpace(item).empty()) {
      return false;
    }
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  // A text of blanks and commas alone passes the loop but yields no key, so it fails here.
  return !items->empty();
}

bool stopBeforeScan(const SelectionOptions& s, int fileScanNumber) {
  return !s.readToEnd && s.lastScan > 0 && fileScanNumber > s.lastScan;
}

bool numberSelected(const SelectionOptions& s, int scanNumber, int occurrence) {
  if (s.useScanKeys) {
    for (const ScanKeyItem& key : s.scanKeys) {
      if (key.numbers.lower <= scanNumber && scanNumber <= key.numbers.upper &&
          (key.occurrence == 0 || key.occurrence == occurrence)) {
        return true;
      }
    }
    return false;
  }
  if (s.useScanList) return rangeListContains(s.scanList, scanNumber);
  return (!s.scanFrom || *s.scanFrom <= scanNumber) && (!s.scanTo || scanNumber <= *s.scanTo);
}

bool commandSelected(const SelectionOptions& s, std::string_view command) {
  return !s.commandFilter || command.find(*s.commandFilter) != std::string_view::npos;
}

RangeList namedScanNumbers(const SelectionOptions& s) {
  RangeList named;
  if (s.useScanKeys) {
    for (const ScanKeyItem& key : s.scanKeys) named.intervals.push_back(key.numbers);
  } else if (s.useScanList) {
    named = s.scanList;
  } else if (s.scanFrom && s.scanTo && *s.scanFrom <= *s.scanTo) {
    // Reversed bounds, such as 7 and 3, name nothing, just as numberSelected() then accepts no
    // number.
    named.intervals.push_back({*s.scanFrom, *s.scanTo});
  }
  return named;
}

int lastScanAskedFor(const SelectionOptions& s) {
  if (!s.useScanKeys) return s.useScanList ? rangeListMax(s.scanList) : 0;
  int last = -1;
  for (const ScanKeyItem& key : s.scanKeys) {
    // With "5.2,9" the second scan 5 may come after a scan 10, so stopping above 9 could lose it.
    if (key.occurrence != 0) return 0;
    if (key.numbers.upper > last) last = key.numbers.upper;
  }
  return last;
}
