#pragma once

// SpectrumReader: finds the spectrum that belongs to the current point of a
// selected scan, either in the "@A" blocks that follow the point's line in
// the spec file (with backslash continuation lines, one block per MCA device)
// or in a separate per-point file named from the -PM prefix. The taken block
// is assembled into one text of whitespace-separated channel values.
//
// With spectra off, blocks are still consumed (so "@A" lines never reach the
// output) but never taken.

#include <string>
#include <string_view>

#include "io/input_stream.h"
#include "io/output_file.h"
#include "spectra/separate_file.h"
#include "spectra/spectrum_options.h"

class SpectrumReader {
 public:
  // `options` must outlive this object.
  explicit SpectrumReader(const SpectrumOptions& options);
  SpectrumReader(const SpectrumReader&) = delete;
  SpectrumReader& operator=(const SpectrumReader&) = delete;

  // Start of the body of a selected scan: forget the device announcements.
  void resetScanSpectra();

  // Every comment line of a scan body (without its final CR): counts
  // "#@MCADEV n" announcements.
  void noteDeviceLine(std::string_view line);

  // Reads the blocks that follow the current line from `input` (positioned
  // at the start of the next line) and takes at most one; true when one was
  // taken. `pointNumber` counts the data lines of the scan so far; with -PM,
  // once the "@A" lines are exhausted, the file of `scanNumber` and point
  // `pointNumber` - 1 is consulted, and " (NAME)" noted on `messages` when it
  // opens. A line beginning with '@' that is no "@A" line stays in the input.
  bool readPointSpectrum(InputStream* input, int scanNumber, int pointNumber,
                         BufferedWriter* messages);

  // The text of the taken block; valid until the next readPointSpectrum().
  // The writer may change it in place.
  std::string& text() { return text_; }

  // The -PM files read so far, for their first read failure.
  const SeparateFileSource& separateFile() const { return separateFile_; }

 private:
  const SpectrumOptions& options_;
  std::string text_;
  // Which block of a point is taken: a position k >= 0 among the point's
  // blocks, kFirstBlock or kNoBlock.
  int selectedBlock_;
  int deviceLineCount_ = 0;  // device announcements of this scan so far
  SeparateFileSource separateFile_;
};
