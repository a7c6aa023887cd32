#include "run/scan_selection.h"

bool stopBeforeScan(const SelectionOptions& s, int fileScanNumber) {
  return !s.readToEnd && s.lastScan > 0 && fileScanNumber > s.lastScan;
}

bool selectScan(const SelectionOptions& s, int scanNumber, std::string_view command) {
  bool selected = s.useScanList ? rangeListContains(s.scanList, scanNumber)
                                : s.scanFrom <= scanNumber && scanNumber <= s.scanTo;
  if (selected && s.commandFilter) {
    selected = command.find(*s.commandFilter) != std::string_view::npos;
  }
  return selected;
}
