#pragma once

// Point: one point of a scan as ScanBodyReader hands it out: its data line,
// and the spectrum block taken for it from the blocks that stood with it.
//
// Where the blocks stand: in the usual order they follow the point's data
// line; in spectrum-first order (a scan whose first block comes before its
// first data line) they come before it. So a point may have no data line:
// - usual order, blocks after a comment line (not a data line): handed out
//   when a block was taken, with `lineBefore` that comment line;
// - spectrum-first order, blocks after the scan's last data line, or in a
//   scan without any data line: handed out at the end of the scan when a
//   block was taken; `number` tells the two apart (0: no data line came).
//
// Lifetime: every view, and `spectrum`, is valid only during the call that
// receives the point (ScanSink::point()); a sink that keeps anything copies it.

#include <string_view>

#include "spectra/spectrum_text.h"

struct Point {
  // Data lines of the scan so far, this point's included (it stays at
  // INT_MAX in a scan of more lines than that).
  int number = 0;
  bool hasDataLine = false;
  std::string_view dataLine;  // without its final CR, when hasDataLine
  // Without a data line: the comment line the point's blocks followed
  // (empty when none is known).
  std::string_view lineBefore;
  // The block taken for the point (which one the SpectrumOptions say), or
  // null: none taken, or spectra off.
  SpectrumText* spectrum = nullptr;
  // -PMCADEV all in the column layout: every block taken, spectrum the first
  // (SpectrumReader::blocks()); null otherwise.
  const SpectrumBlocks* blocks = nullptr;
  bool spectrumFirst = false;  // its blocks came before its data line
};

// A run of plain data lines (plainDataRunLength()) taken straight from the
// input buffer: `text` holds `lines` whole lines, each with its line feed;
// `lastNumber` is the point number of its last line. The view is valid
// only during the call that receives it.
struct PlainRun {
  std::string_view text;
  int lines = 0;
  int lastNumber = 0;
};
