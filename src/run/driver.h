#pragma once

// Driver: the one reading pass over the input. While searching it reads only
// the first word of each line (scan starts, motor-name rows); inside a
// selected scan it reads every line whole and hands it, in a fixed order, to
// the header tables, the column projection, the scan text output and the
// spectrum reader and writer. It owns the run's state: the input stream, the
// output target, and the objects of the subsystems.
//
// A scan body ends at an empty line, at a line that starts the next scan
// ("#S" and a number), or at a line that begins a new file header ("#F",
// "#E"); the last two are then read again as lines between scans. Under -H
// the lines between scans are read whole, so that later file headers are
// found (see FileHeaders).

#include <string>
#include <string_view>
#include <vector>

#include "columns/column_selection.h"
#include "io/input_stream.h"
#include "io/output_file.h"
#include "io/status.h"
#include "output/scan_text.h"
#include "output/table_text.h"
#include "run/output_target.h"
#include "run/run_settings.h"
#include "run/run_tally.h"
#include "spectra/layouts.h"
#include "spectra/spectrum_source.h"

// True when every data line of a selected scan goes out exactly as it came
// in, with nothing looked for after it and nothing counted per line: no -w,
// no spectra, no separate spectrum files, no -b, no table. The driver then copies runs
// of data lines straight from the input buffer.
bool dataLinesPassUnchanged(const RunSettings& settings);

// True when -w is the only option that touches data lines (no spectra, no
// separate spectrum files, no -b, no table): the driver then projects runs of
// data lines straight from the input buffer.
bool dataLinesOnlyProjected(const RunSettings& settings);

// The length of the first line of `text`, its line feed included, when it is
// a whole data line that the runs below may take; 0 otherwise.
size_t plainDataLineLength(std::string_view text);

// The length of the run of whole data lines at the start of `text` that are
// written unchanged: lines whose first word does not begin with '#', that do
// not begin with '@', are not empty, carry no final CR, and are followed by
// a line that is in `text` and does not begin with '@' (a spectrum).
// *lines receives their number.
size_t plainDataRunLength(std::string_view text, int* lines);

// True when `line` (without its final CR), met in a scan body, ends the scan
// and belongs to what follows: its first word is "#S" and an integer that
// fits an int follows on the same line (the next scan), or it begins with
// "#F" or "#E" (a new file header). The search between scans reads words,
// not lines: it also starts a scan at a "#S" whose number stands on the next
// line, or at a later "#S" word of a line; inside a body those stay comment
// and data lines.
bool endsScanBody(std::string_view line);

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
  const RunTally& tally() const { return tally_; }

 private:
  // Where the search goes on after a "#S" word has been handled.
  enum class SearchStep {
    AtLineStart,  // with the next line
    InLine,       // with the next word of the same line
    ScanWord,     // the rest of an unselected "#S" line was itself the word "#S"
    Stop,         // the reading ends here
  };
  struct ScanStart {
    Status status;  // a failure ends the run
    SearchStep next = SearchStep::AtLineStart;
  };

  Status searchAndExtract();
  // The search for scan starts, up to the end of the input or the early stop.
  Status searchScans();
  // -H: moves through the lines between scans, handing them to the file
  // headers, and through the bodies of scans that are not written, up to
  // the next line whose first word begins with "#S", "#O" or "#o". False at the
  // end of the input.
  bool passLinesToNextWord();
  // The "#S" word has been read: number, stop test, selection, scan body.
  // After an early stop that left nothing written, a regular input is
  // searched on (tally_.lookedPastStop) only to say why nothing came: scans are
  // then tested, not written.
  ScanStart startScan();
  // Counts a scan start; returns how often its number has been met now.
  int noteScanStarted(int number);
  // --list: reads the body of a selected scan, counting its points and
  // keeping its date, and writes its row of the table.
  Status listScan(std::string_view command, int occurrence, long long lineNumber);
  Status readScanBody();
  Status handleCommentLine(std::string_view line);
  Status handleDataLine(std::string_view line);
  // After a line: the spectrum that follows it, written with the point.
  void finishPoint(bool spectrumFound);
  // Where the text of a point goes: the output, or for tables the scratch
  // that emitTableRows() turns into rows.
  BufferedWriter* pointOut() { return table_ ? &tableScratch_ : target_.stream(); }
  // Tables: the titles of an "#L" line, written before the scan's first row.
  Status noteTableTitles(std::string_view line);
  // Tables: the point text written since the last call, as rows (after the
  // pending titles); a last line without its line feed is ended.
  void emitTableRows();
  // Spectrum-first order: the blocks that follow the current line are kept
  // for the next data line. A failure is a fatal -w projection error.
  Status collectSpectrumBlocks();
  // The end of a selected scan's body (an empty line or the end of the
  // input): writes what spectrum-first order still holds. Call it once per
  // scan, after its last line and before its output is ended.
  void finishScanSpectra();
  void noteMotorNames(std::string_view line);
  // The next line of a scan body (its final CR removed), consumed; false
  // where the body ends: at an empty line (consumed), at the end of the
  // input, and at the next scan or a new file header (left to the search).
  // The view lives until the next read.
  bool nextBodyLine(std::string_view* line);
  // Takes the run of plain data lines (plainDataRunLength()) at the read
  // position, writing it to *out unless out is null; returns its number of
  // lines, 0 when there is none.
  int takePlainDataRun(BufferedWriter* out);
  // Copies the data lines that go out unchanged, in runs, straight from the
  // input buffer (only when no option changes or counts them).
  void copyPlainDataLines(BufferedWriter* out);
  // With dataLinesOnlyProjected(): projects the data lines that the runs
  // take, straight from the input buffer, one after another.
  Status projectPlainDataLines(BufferedWriter* out);

  const RunSettings& settings_;
  BufferedWriter& messages_;
  InputStream input_;
  OutputTarget target_;
  ScanText scanText_;
  ColumnSelection columns_;
  SpectrumReader spectrumReader_;
  SpectrumWriter spectrumWriter_;

  const bool plainCopy_;
  const bool plainProjection_;
  const bool followHeaders_;  // -H: lines between scans are read whole
  const bool table_;          // --csv, --tsv
  const TableText tableText_;
  // Tables: the point text written to tableScratch_ goes, at each flush,
  // through tableRowSink_ (the titles first, while pending) into
  // tableRowStream_, which writes it as rows to the output.
  struct TableRowSink : ByteSink {
    explicit TableRowSink(Driver* d) : driver(d) {}
    void write(std::string_view bytes) override;
    Driver* driver;
  };
  TableRowStream tableRowStream_;
  // spectra glue: the data titles of the scan's table, for RowFit
  static constexpr size_t kNoDataTitles = static_cast<size_t>(-1);
  size_t tableDataTitles_ = kNoDataTitles;
  RowFit tableRowFit_;
  TableRowSink tableRowSink_;
  BufferedWriter tableScratch_;
  std::vector<std::string> tableTitles_;
  bool titlesPending_ = false;     // tableTitles_ wait for the scan's first row
  WrittenChannels tableChannels_;  // of the first row with titles pending (spectra glue)
  bool inSkippedBody_ = false;     // -H: the search is inside a scan that is not written
  RunTally tally_;
  int fileScanNumber_ = 0;
  int currentScanNumber_ = -1;
  std::string command_;          // rest of the current "#S" line
  std::string pointLine_;        // output text of the current point
  std::string labelLine_;        // rewritten "#L" line
  std::string commentLine_;      // a comment line kept while its spectrum is read
  std::string pendingDataPart_;  // data part of a spectrum pending at a scan without data
};
