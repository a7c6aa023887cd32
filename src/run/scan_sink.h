#pragma once

// ScanSink: where the scans that the search finds and the body reader reads
// go. The driver calls, for a run:
//
//   beginRun()
//   for each selected scan: beginScan(), then, from ScanBodyReader::read(),
//     commentLine(), textLine(), point(), plainRun() and spectrumBlock() in
//     the order of the input, then endScan()
//   finishRun() once the output is closed
//
// and motorRow() for the motor rows met outside scan bodies. A failed
// status ends the run with its message. A new output mode is one sink.

#include <string_view>

#include "base/status.h"
#include "run/point.h"
#include "run/scan_search.h"

class ScanSink {
 public:
  // How a sink takes runs of plain data lines (PlainRun).
  enum class PlainRuns {
    None,  // not at all: every data line comes as a Point
    // A run at a time; the text lines among its lines (textLine()) come with
    // it, counted in `lines`: for a sink that writes every line of the run
    // as it stands.
    Whole,
    DataLines,  // a run at a time, data lines only: a text line ends it
    ByLine,     // one data line at a time (lines == 1)
  };

  virtual ~ScanSink() = default;

  virtual Status beginRun() { return Status::ok(); }
  virtual void motorRow(const MotorRow& /*row*/) {}
  // A selected scan starts. (A sink that renumbers, -i, keeps the number
  // it writes; the separate spectrum files of -PM are named by the number
  // in the file, scan.number.)
  virtual Status beginScan(const ScanFound& scan) = 0;
  // A line of the body whose first byte is '#' (without its final CR); the
  // view lives during the call.
  virtual Status commentLine(std::string_view line) = 0;
  // A text line of the body: not empty, not a comment line, not part of a
  // spectrum block, and not a data line (isDataLine() in format/: its first
  // word is no number), such as a comment wrapped onto a line without '#'.
  // It is no point. Without its final CR; the view lives during the call.
  virtual Status textLine(std::string_view line) = 0;
  virtual Status point(const Point& point) = 0;
  // Asked once per scan, before its body is read.
  virtual PlainRuns plainRuns() const { return PlainRuns::None; }
  virtual Status plainRun(const PlainRun& /*run*/) { return Status::ok(); }
  // -P@A -PMCADEV all (SpectrumOptions::writesEveryBlockInPlace()): every
  // spectrum block the moment it is read, where it stood, with its prefix as
  // it stood ("@A", "@NAME"); no point then has a spectrum. The views live
  // during the call; a write failure shows at the next call's status.
  virtual void spectrumBlock(std::string_view /*prefix*/, SpectrumText* /*text*/) {}
  // The scan's body has been read to its end.
  virtual Status endScan() = 0;
  // Writes the sink's closing notes (those held back, counted); true when a
  // note line is left open, to be ended unless the closing message follows.
  virtual bool finishRun() { return false; }
};
