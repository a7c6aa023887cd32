#pragma once

// ListSink: --list. Writes to standard output a table of the selected scans
// instead of the scans: its title row, then one row per scan with the scan's
// number, the occurrence of that number, its points (data lines), its
// command, its date (the first "#D" line) and the line of its "#S" word.
// Fields hold no tab and no leading or trailing whitespace. Text lines are no
// points: they are counted in the notes of TextLineNotes.

#include <string>
#include <string_view>

#include "run/output_target.h"
#include "run/scan_sink.h"
#include "run/text_line_notes.h"

class ListSink : public ScanSink {
 public:
  // `target` and `messages` (the error stream, for the notes) must outlive
  // the sink. The input must count lines (InputStream::countLines()).
  ListSink(OutputTarget* target, BufferedWriter* messages)
      : target_(*target), messages_(*messages) {}

  Status beginRun() override;
  Status beginScan(const ScanFound& scan) override;
  Status commentLine(std::string_view line) override;
  Status textLine(std::string_view line) override;
  Status point(const Point& point) override;
  // Runs of plain data lines are counted where they stand.
  PlainRuns plainRuns() const override { return PlainRuns::DataLines; }
  Status plainRun(const PlainRun& run) override;
  Status endScan() override;
  bool finishRun() override;

 private:
  OutputTarget& target_;
  BufferedWriter& messages_;
  TextLineNotes textLineNotes_;
  int number_ = 0;
  int occurrence_ = 0;
  long long lineNumber_ = 0;
  long long points_ = 0;
  std::string command_;
  std::string date_;
  bool dated_ = false;
};
