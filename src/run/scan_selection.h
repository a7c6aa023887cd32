#pragma once

// Which scans are read and written: the early stop after the last requested
// scan, and the selection by number, number list and command text.

#include <string_view>

#include "run/run_settings.h"

// True when the reading ends at the "#S" line numbered `fileScanNumber`:
// -S is off and the number lies above the last scan asked for.
bool stopBeforeScan(const RunSettings& settings, int fileScanNumber);

// True when the scan numbered `scanNumber`, whose "#S" line continues with
// `command` after the number, is written.
bool selectScan(const RunSettings& settings, int scanNumber, std::string_view command);
