#pragma once

// TableSink: writes each selected scan as a table (--csv, --tsv): a title
// row from its "#L" line (with the titles of the spectrum columns), then
// one row per point. A point is written as spec text would be (SpecTextSink)
// into a scratch writer, whose bytes TableRowStream turns into rows as they
// are flushed: no row, and no spectrum, is held whole. No comment line is
// written.
//
// In the column and row layouts a row's data part is fitted to its scan's
// data titles (RowFit: padded with empty fields, or cut with a note), so that
// the channels (and the channel and value columns of -PR) stay under their
// titles, which name the channels of the scan's
// first row (SpectrumWriter::tableChannels()). Under -PMCADEV all a later
// point's blocks are fitted to the devices of the first row
// (SpectrumWriter::fitDevicesTo()): a device it lacks gets empty fields, and
// one the titles do not name is left out with the note
//   " <point 2 of scan 1 has a device its titles do not name: MCA2; left out>"
// (" has devices ...: MCA2, MCA3; ..."); a device with fewer channels than
// its titles gets empty fields, one with more is cut to them with the note
//   " <point 2 of scan 1 has 3 channels of MCA0 for 2 titles; the last 1 left out>".
// Of each kind at most CappedNotes::kMaxShown are shown in a run, then
// "\n(N more points had devices their titles do not name; not shown)",
// "\n(N more devices had more channels than titles; not shown)".

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "io/capped_notes.h"
#include "io/output_destination.h"
#include "output/table_text.h"
#include "run/spec_text_sink.h"

class TableSink : public SpecTextSink {
 public:
  // As SpecTextSink; settings.text.table names the format.
  TableSink(const RunSettings& settings, const FileHeaders& headers, OutputTarget* target,
            BufferedWriter* messages);

  Status beginScan(const ScanFound& scan) override;
  Status commentLine(std::string_view line) override;
  Status point(const Point& point) override;
  Status endScan() override;
  bool finishRun() override;

 protected:
  void beforeSpectrum(const Point& point, std::string* dataPart, BufferedWriter* out) override;

 private:
  // The titles of an "#L" line, written before the scan's first row.
  Status noteTitles(std::string_view line);
  // The note on the devices of point `pointNumber` that its titles do not
  // name (SpectrumWriter::devicesLeftOut()), if any.
  void noteDevicesLeftOut(int pointNumber);
  // The notes on the devices of point `pointNumber` cut to their titles
  // (SpectrumWriter::channelsLeftOut()).
  void noteChannelsLeftOut(int pointNumber);
  // The point text written since the last call, as rows (after the pending
  // titles); a last line without its line feed is ended.
  void emitRows();
  // What the scratch writer flushes: the pending titles before the first
  // byte, then the bytes, as rows, to the output.
  void writeRows(std::string_view bytes);

  struct RowDestination final : OutputDestination {
    explicit RowDestination(TableSink* s) : sink(s) {}
    int write(const char* data, size_t size) override {
      sink->writeRows(std::string_view(data, size));
      return 0;
    }
    TableSink* sink;
  };

  static constexpr size_t kNoDataTitles = static_cast<size_t>(-1);

  const TableText tableText_;
  TableRowStream rowStream_;
  RowDestination rowDestination_;
  BufferedWriter scratch_;  // writes to rowDestination_
  std::vector<std::string> titles_;
  size_t dataTitles_ = kNoDataTitles;  // titles_ before the spectrum ones, for RowFit
  TableChannels channels_;             // of the first row, while titles are pending
  RowFit rowFit_;
  CappedNotes deviceNotes_;     // noteDevicesLeftOut()
  CappedNotes channelNotes_;    // noteChannelsLeftOut()
  bool titlesPending_ = false;  // titles_ wait for the scan's first row
};
