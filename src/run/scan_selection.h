#pragma once

// Which scans are read and written: the early stop after the last requested
// scan, and the selection by number, number list and command text.

#include <optional>
#include <string>
#include <string_view>

#include "text/range_list.h"

// What -s, -f, -t, -r, -R, -T and -S say. A bound that no option set is no
// bound at all: every int is a scan number.
struct SelectionOptions {
  std::optional<int> scanFrom;  // -s, -f, -r
  std::optional<int> scanTo;    // -s, -t, -r
  bool useScanList = false;     // -R: the list decides, not the bounds
  RangeList scanList;
  int lastScan = 0;                          // > 0: stop reading after the scan with this number
  bool readToEnd = false;                    // -S
  std::optional<std::string> commandFilter;  // -T
};

// True when the reading ends at the "#S" line numbered `fileScanNumber`:
// -S is off and the number lies above the last scan asked for.
bool stopBeforeScan(const SelectionOptions& options, int fileScanNumber);

// A scan is written when both tests hold. The number test: in the -R list,
// or within the bounds of -s, -r, -f, -t.
bool numberSelected(const SelectionOptions& options, int scanNumber);
// The -T test: `command` holds the filter text (always true without -T).
bool commandSelected(const SelectionOptions& options, std::string_view command);

// The scan numbers that -s, -r or -R name one by one (-f and -t alone name
// none): the -R list, or the closed range of the two bounds.
RangeList namedScanNumbers(const SelectionOptions& options);
