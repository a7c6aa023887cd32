#pragma once

// Which scans are read and written: the early stop after the last requested
// scan, and the selection by number, number list and command text.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "text/range_list.h"

// One item of a --scan list: the scans numbered numbers.lower..upper, all of
// their occurrences (occurrence 0) or only the occurrence-th scan of each
// number (1: the first), as silx names a scan "5.2".
struct ScanKeyItem {
  Interval numbers;
  int occurrence = 0;
};

// Reads a --scan list into *items: comma-separated items, each a number
// ("5": every scan numbered 5), a number and an occurrence joined by a dot
// ("5.2": the second scan numbered 5), or a range ("8:12": every scan
// numbered 8 to 12). Numbers are read as in -R lists (text/range_list.h);
// an occurrence is a number of at least 1. False, with *items in any state,
// when the text holds no item or an item is anything else ("5.", "5.0",
// "8:12.1", "x"); empty items between commas are skipped.
bool parseScanKeys(std::string_view text, std::vector<ScanKeyItem>* items);

// What -s, -f, -t, -r, -R, --scan, -T and -S say. A bound that no option set is no
// bound at all: every int is a scan number.
struct SelectionOptions {
  std::optional<int> scanFrom;  // -s, -f, -r
  std::optional<int> scanTo;    // -s, -t, -r
  bool useScanList = false;     // -R: the list decides, not the bounds
  RangeList scanList;
  bool useScanKeys = false;  // --scan: the keys decide, not the bounds
  std::vector<ScanKeyItem> scanKeys;
  bool lastScanOnly = false;  // --last: only the file's last scan, if the other tests select it
  int lastScan = 0;           // > 0: stop reading after the scan with this number
  bool readToEnd = false;     // -S
  std::optional<std::string> commandFilter;  // -T
};

// True when the reading ends at the "#S" line numbered `fileScanNumber`:
// -S is off and the number lies above the last scan asked for.
bool stopBeforeScan(const SelectionOptions& options, int fileScanNumber);

// A scan is written when both tests hold. The number test, for the
// occurrence-th scan numbered scanNumber (1: its first): among the --scan
// keys, in the -R list, or within the bounds of -s, -r, -f, -t.
bool numberSelected(const SelectionOptions& options, int scanNumber, int occurrence);
// The -T test: `command` holds the filter text (always true without -T).
bool commandSelected(const SelectionOptions& options, std::string_view command);

// The scan numbers that -s, -r, -R or --scan name one by one (-f and -t alone
// name none): the numbers of the --scan keys, the -R list, or the closed range
// of the two bounds.
RangeList namedScanNumbers(const SelectionOptions& options);

// The last scan number the selection can ask for, for the early stop: the
// largest of the -R list or of the --scan keys, 0 (no early stop) when a
// --scan key names an occurrence, which may come after larger numbers.
int lastScanAskedFor(const SelectionOptions& options);
