#pragma once

// TableSink: writes each selected scan as a table (--csv, --tsv): a title
// row from its "#L" line (with the titles of the spectrum columns), then
// one row per point. A point is written as spec text would be (SpecTextSink)
// into a scratch buffer, whose lines TableText turns into rows; no comment
// line is written.

#include <string>
#include <string_view>
#include <vector>

#include "output/table_text.h"
#include "run/spec_text_sink.h"

class TableSink : public SpecTextSink {
 public:
  // As SpecTextSink; settings.text.table names the format.
  TableSink(const RunSettings& settings, const FileHeaders& headers, OutputTarget* target,
            BufferedWriter* messages);

  Status beginScan(const ScanFound& scan, int* number) override;
  Status commentLine(std::string_view line) override;
  Status point(const Point& point) override;
  Status endScan() override;

 private:
  // The titles of an "#L" line, written before the scan's first row.
  Status noteTitles(std::string_view line);
  // The point text written since the last call, as rows (after the pending
  // titles). `hadSpectrum`: that text is a point with a spectrum.
  void emitRows(bool hadSpectrum);

  const TableText tableText_;
  std::string rows_;        // point text not yet turned into rows
  BufferedWriter scratch_;  // writes into rows_
  std::vector<std::string> titles_;
  bool titlesPending_ = false;  // titles_ wait for the scan's first row
  std::string labelLine_;       // "#L" line with the -w columns
};
