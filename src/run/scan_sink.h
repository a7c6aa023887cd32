#pragma once

// ScanSink: where the scans that the search finds and the body reader reads
// go. The driver calls, for a run:
//
//   beginRun()
//   for each selected scan: beginScan(), then, from ScanBodyReader::read(),
//     commentLine(), point() and plainRun() in the order of the input,
//     then endScan()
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
    None,    // not at all: every data line comes as a Point
    Whole,   // a run at a time
    ByLine,  // one line at a time (lines == 1)
  };

  virtual ~ScanSink() = default;

  virtual Status beginRun() { return Status::ok(); }
  virtual void motorRow(const MotorRow& /*row*/) {}
  // A selected scan starts. *number is the scan's number in the file on
  // entry; a sink that renumbers (-i) leaves there the number it is written
  // under. (The separate spectrum files of -PM are named by the number in
  // the file, scan.number.)
  virtual Status beginScan(const ScanFound& scan, int* number) = 0;
  // A line of the body whose first byte is '#' (without its final CR); the
  // view lives during the call.
  virtual Status commentLine(std::string_view line) = 0;
  virtual Status point(const Point& point) = 0;
  // Asked once per scan, before its body is read.
  virtual PlainRuns plainRuns() const { return PlainRuns::None; }
  virtual Status plainRun(const PlainRun& /*run*/) { return Status::ok(); }
  // The scan's body has been read to its end.
  virtual Status endScan() = 0;
  virtual void finishRun() {}
};
