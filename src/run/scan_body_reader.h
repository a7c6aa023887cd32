#pragma once

// ScanBodyReader: reads the body of a selected scan, after the "#S" line the
// search found, and hands its lines to a ScanSink in the order of the input:
// every comment line ('#' first), every point (Point: a data line with the
// spectrum block taken for it, in either order of blocks and data lines),
// every text line (any other line: its first word is no number, see
// isDataLine() in format/line_rules.h), and, for a sink that takes them,
// runs of plain data lines straight from the input buffer. Spectrum blocks
// never reach the sink as lines: the SpectrumReader consumes them all and
// takes at most one per point, or, under -P@A -PMCADEV all, hands each to
// ScanSink::spectrumBlock() as it is read (a point's data line then goes to
// the sink before its blocks).
//
// A scan body ends at an empty line (consumed), at the end of the input, at
// a line that starts the next scan ("#S" and a number), or at a line that
// begins a new file header ("#F", "#E"); the last two stay in the input for
// the search (endsScanBody() in format/line_rules.h).

#include <climits>
#include <string>
#include <string_view>

#include "base/status.h"
#include "io/buffered_writer.h"
#include "io/input_stream.h"
#include "run/point.h"
#include "run/scan_sink.h"
#include "spectra/spectrum_options.h"
#include "spectra/spectrum_reader.h"

// The length of the run of whole data lines at the start of `text` that are
// handed out as they stand: lines whose first word does not begin with '#',
// that do not begin with '@', are not empty, carry no final CR, and are
// followed by a line that is in `text` and does not begin with '@' (a
// spectrum). *lines receives their number. Text lines among them are not
// told apart (ScanSink::PlainRuns::Whole).
size_t plainDataRunLength(std::string_view text, int* lines);

class ScanBodyReader {
 public:
  // `input`, `spectra` and `messages` must outlive the reader; `messages`
  // receives the notes of separate spectrum files opened (-PM).
  ScanBodyReader(InputStream* input, const SpectrumOptions& spectra, BufferedWriter* messages);

  // Reads the body that begins at the input's read position (just after the
  // "#S" line) to its end, handing it to `sink`. `scanNumber`, the number on
  // the scan's "#S" line (not one -i renumbered it to), names the scan's
  // separate spectrum files. Stops at the first failed status a sink
  // call returns, and returns it.
  Status read(int scanNumber, ScanSink* sink);

  // The separate spectrum files read so far, for their first read failure.
  const SeparateFileSource& separateFile() const { return spectra_.separateFile(); }

  // The end of the run: the held-back notes of the spectrum reader
  // (SpectrumReader::finishRun()); true when a note line is left open.
  bool finishRun() { return spectra_.finishRun(&messages_); }
  // Spectrum blocks of the scans read that were not written (only a scan
  // without data lines writes the block that spectrum-first order leaves
  // after its last data line).
  long long spectrumBlocksNotWritten() const { return spectra_.blocksNotWritten(); }

 private:
  // read() without the sink's bookkeeping.
  Status readBody(int scanNumber, ScanSink* sink);
  // The next line of the body (its final CR removed), consumed; false where
  // the body ends. The view lives until the next read.
  bool nextBodyLine(std::string_view* line);
  Status takePlainRuns(ScanSink::PlainRuns mode, ScanSink* sink);
  // takePlainRuns of a sink that takes runs (Whole, DataLines): hands the
  // plain run at the front of `text`, the buffered input, to the sink, and
  // sets *used to its length, 0 when there is none.
  Status takePlainRun(std::string_view text, ScanSink::PlainRuns mode, ScanSink* sink,
                      size_t* used);
  Status readCommentLine(std::string_view line, ScanSink* sink);
  Status readTextLine(std::string_view line, ScanSink* sink);
  // The blocks after a comment or text line `line`, which an '@' follows.
  Status readBlocksAfter(std::string_view line, ScanSink* sink);
  Status readDataLine(std::string_view line, ScanSink* sink);
  // Spectrum-first order: the blocks after the current line go to the
  // pending point; `line` is the comment line before them, if any.
  void collectBlocks(std::string_view line);
  void countPoint() {
    if (points_ < INT_MAX) ++points_;
  }

  InputStream& input_;
  const SpectrumOptions& options_;
  BufferedWriter& messages_;
  SpectrumReader spectra_;
  ScanSink* sink_ = nullptr;  // during read(), for the blocks written in place
  int scanNumber_ = 0;
  int points_ = 0;                 // data lines of the scan so far
  std::string lineCopy_;           // the current line, kept while its blocks are read
  std::string pendingLineBefore_;  // spectrum-first: the comment line before the pending block
};
