#pragma once

// TextLineNotes: the notes on the error stream for the text lines of a scan
// body (lines that are neither comment, spectrum nor data lines, such as a
// comment wrapped onto a line without '#') that an output mode leaves out:
// --list (they are no points), --csv/--tsv, -w and the spectrum layouts.
// One note per scan, at its end, on the line of the scan's progress entry:
//   " <scan 12 has 3 text lines among its data; they are not points>"
//   " <scan 12 has 1 text line among its data; it is not a point>"
// Only the first kMaxNotesShown scans of a run get one; finishRun() counts
// the others:
//   "\n(4 more scans had text lines among their data; not shown)"
//   "\n(1 more scan had text lines among its data; not shown)"

#include <climits>

#include "io/buffered_writer.h"
#include "io/capped_notes.h"

class TextLineNotes {
 public:
  static constexpr int kMaxNotesShown = CappedNotes::kMaxShown;

  void beginScan(int scanNumber) {
    scanNumber_ = scanNumber;
    lines_ = 0;
  }
  // A text line of the current scan was left out.
  void count() {
    if (lines_ < INT_MAX) ++lines_;
  }
  // End of the scan: its note, when it had text lines.
  void endScan(BufferedWriter* messages);
  // End of the run: the count of the notes left out, on the line of the
  // notes. True when a note line is left open (the caller ends it).
  bool finishRun(BufferedWriter* messages);

 private:
  int scanNumber_ = 0;
  int lines_ = 0;
  CappedNotes notes_;
};
