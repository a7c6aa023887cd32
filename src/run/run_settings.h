#pragma once

// RunSettings: everything the command line says, one field per setting. It is
// filled once by readCommandLine() and then only read (passed as const&).

#include <optional>
#include <string>

#include "columns/column_spec.h"
#include "text/range_list.h"

// Scan-number bounds that stand for "no bound".
constexpr int kNoLowerBound = -999999;
constexpr int kNoUpperBound = 999999;

struct RunSettings {
  // Positional arguments.
  std::string inputName;
  std::string outputName;
  std::optional<std::string> outputExtension;
  bool toStandardOutput = false;

  // Scan selection.
  int scanFrom = kNoLowerBound;
  int scanTo = kNoUpperBound;
  bool useScanList = false;
  RangeList scanList;
  int lastScan = 0;  // > 0: stop reading after the scan with this number
  bool readToEnd = false;
  std::optional<std::string> commandFilter;

  // Scan text.
  bool writeComments = true;
  std::string commentChars = "SDTPL";
  std::string commentCharsUpper = "SDTPL";
  bool oneFile = false;
  bool omitScanNumber = false;
  int numberDigits = 2;
  bool reindex = false;
  int blankEvery = 0;
  bool blankBetweenScans = true;
  bool copyHeader = false;

  // Column selection (-w).
  ColumnSpec columns;

  // Spectra.
  bool writeSpectra = false;
  int mcaDevice = -1;
  int roiFrom = -1;
  int roiTo = -1;
  int everyNth = 1;
  int smoothWidth = -1;
  bool spectrumRows = false;
  bool spectrumAtLines = false;
  bool useAngles = false;
  double beamChannel = 0.0;
  double channelsPerDegree = 1.0;
  std::optional<std::string> mcaFilePrefix;
  RangeList integrationList;

  bool quiet = false;
};
