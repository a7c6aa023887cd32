#include "run/scan_selection.h"

bool stopBeforeScan(const SelectionOptions& s, int fileScanNumber) {
  return !s.readToEnd && s.lastScan > 0 && fileScanNumber > s.lastScan;
}

bool numberSelected(const SelectionOptions& s, int scanNumber) {
  if (s.useScanList) return rangeListContains(s.scanList, scanNumber);
  return (!s.scanFrom || *s.scanFrom <= scanNumber) && (!s.scanTo || scanNumber <= *s.scanTo);
}

bool commandSelected(const SelectionOptions& s, std::string_view command) {
  return !s.commandFilter || command.find(*s.commandFilter) != std::string_view::npos;
}

RangeList namedScanNumbers(const SelectionOptions& s) {
  RangeList named;
  if (s.useScanList) {
    named = s.scanList;
  } else if (s.scanFrom && s.scanTo && *s.scanFrom <= *s.scanTo) {
    named.intervals.push_back({*s.scanFrom, *s.scanTo});
  }
  return named;
}
