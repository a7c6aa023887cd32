#pragma once

// Driver: the one reading pass over the input, wired from its pieces: the
// search finds each scan (ScanSearch), the body reader reads a selected
// scan's lines (ScanBodyReader), and a sink writes them (ScanSink: spec
// text, a table, or the --list table). It owns the run's state: the input
// stream, the file headers of -H, the output target and the sink.
//
//   input -> ScanSearch -> ScanBodyReader -> ScanSink -> OutputTarget

#include <memory>

#include "base/status.h"
#include "io/buffered_writer.h"
#include "io/input_stream.h"
#include "output/file_headers.h"
#include "run/output_target.h"
#include "run/run_settings.h"
#include "run/run_tally.h"
#include "run/scan_body_reader.h"
#include "run/scan_search.h"
#include "run/scan_sink.h"

class Driver {
 public:
  // `settings` and `messages` (the error stream) must outlive the driver.
  Driver(const RunSettings& settings, BufferedWriter* messages);

  // Reads the input from start to end and writes the selected scans, then
  // the closing message, or the reason why no scan was written. A failed
  // status carries the fatal message; output written before it has been
  // flushed.
  Status run();

  // What the reading met; after run(), scansWritten == 0 means that no scan
  // matched.
  const RunTally& tally() const { return search_.tally(); }

 private:
  // Opens the input (standard input for "-") and tells the output target
  // what it needs to know of it; the error when it cannot be opened.
  Status openInput();
  // --last: a regular file is searched for its last scan line first, so that
  // the search selects no scan before it; any other input holds each scan.
  void prepareLastScanOnly();
  // The failure to read the input or a separate spectrum file, if any.
  Status readFailure() const;
  // After a run written out: the notes held back and the closing message.
  void writeClosingMessages();
  Status searchAndExtract();
  // Search, body, sink, up to the end of the input or a stop.
  Status extractScans();
  // --last on an input read once: the scan held is not the last.
  void dropHeldScan();

  const RunSettings& settings_;
  BufferedWriter& messages_;
  InputStream input_;
  FileHeaders headers_;
  OutputTarget target_;
  ScanSearch search_;
  ScanBodyReader body_;
  std::unique_ptr<ScanSink> sink_;
  // --last on an input read once: the spectrum blocks not written before
  // the scan held (OutputTarget::holdEachScan()).
  long long blocksNotWrittenBefore_ = 0;
};
