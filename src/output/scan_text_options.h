#pragma once

// ScanTextOptions: what the command line says about the text of the scans
// written (-H, -#, -c, -b, -B). Filled once, then only read.

#include <string>

#include "output/table_format.h"

struct ScanTextOptions {
  bool copyHeader = false;             // -H: the file header goes into the output
  bool writeComments = true;           // -# clears: no comment line, no "#S" line
  std::string commentChars = "SDTPL";  // -c: letters of the comment lines written; empty: all
  int blankEvery = 0;                  // -b n: a blank line after every n-th point; 0: none
  bool blankBetweenScans = true;       // -B clears: no blank line between scans
  // --csv, --tsv: each scan a table (titles, then its data lines) and no
  // other comment line.
  TableFormat table = TableFormat::None;

  // The "#S" line of a scan is written.
  bool writesScanLine() const {
    return table == TableFormat::None && writeComments &&
           (commentChars.empty() || commentChars.find('S') != std::string::npos);
  }
};
