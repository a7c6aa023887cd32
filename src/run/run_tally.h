#pragma once

// RunTally: what one reading pass met, for the messages that end the run and
// for its exit status (2 when no scan was written).

#include <optional>

#include "run/scan_counts.h"

struct RunTally {
  int scansStarted = 0;  // "#S" lines with a scan number, written or not
  int scansWritten = 0;
  int lowestNumber = 0;  // of the scans started, while scansStarted > 0
  int highestNumber = 0;
  // A scan started whose number was asked for, whatever its command (-T).
  bool numberAskedFor = false;
  // The scan whose number ended the reading early (above the last asked for).
  std::optional<int> stoppedAt;
  // With nothing written, the rest of a regular input was searched after the
  // early stop; the first scan asked for that it holds.
  bool lookedPastStop = false;
  std::optional<int> askedForAfterStop;
  ScanNumberCounts numbersMet;  // every scan started, by its number in the file
  // Spectrum blocks of the written scans that were not written, and whether
  // spectra were written at all (the closing note says which options do).
  long long spectrumBlocksNotWritten = 0;
  bool spectraOn = false;
};
