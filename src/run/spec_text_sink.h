#pragma once

// SpecTextSink: writes the selected scans as spec text to the output target
// (one file per scan, the one file of -1/-2, or standard output): the file
// header in effect, the "#S" line and comment lines as ScanText chooses
// them (under -P@A the "#@" lines as the spectrum writer rewrites them), the
// data lines whole or as the -w columns (ColumnSelection), and the spectra
// (SpectrumWriter; under -P@A -PMCADEV all every block where it stood). Runs of plain data lines
// are copied straight from the input buffer when no option changes or counts them, or projected
// from it one by one when -w is the only option that touches them.

#include <string>
#include <string_view>

#include "columns/column_selection.h"
#include "io/buffered_writer.h"
#include "output/file_headers.h"
#include "output/scan_text.h"
#include "run/output_target.h"
#include "run/run_settings.h"
#include "run/scan_sink.h"
#include "run/text_line_notes.h"
#include "spectra/spectrum_writer.h"

// True when every data line of a selected scan goes out exactly as it came
// in, with nothing looked for after it and nothing counted per line: no -w,
// no spectra, no separate spectrum files, no -b, no table. The sink then takes
// runs of data lines whole (ScanSink::PlainRuns::Whole).
bool dataLinesPassUnchanged(const RunSettings& settings);

// True when -w is the only option that touches data lines (no spectra, no
// separate spectrum files, no -b, no table): the sink then projects runs of
// data lines straight from the input buffer (ScanSink::PlainRuns::ByLine).
bool dataLinesOnlyProjected(const RunSettings& settings);

// True when the text lines of a scan body (ScanSink::textLine()) are written
// as they stand: no -w, no spectra written, no table. Otherwise they are left
// out, with a note (TextLineNotes).
bool textLinesWritten(const RunSettings& settings);

class SpecTextSink : public ScanSink {
 public:
  // Everything given must outlive the sink; `messages` is the error stream
  // (the -w notes).
  SpecTextSink(const RunSettings& settings, const FileHeaders& headers, OutputTarget* target,
               BufferedWriter* messages);

  Status beginRun() override;
  void motorRow(const MotorRow& row) override;
  Status beginScan(const ScanFound& scan) override;
  Status commentLine(std::string_view line) override;
  Status textLine(std::string_view line) override;
  Status point(const Point& point) override;
  PlainRuns plainRuns() const override { return plainRuns_; }
  Status plainRun(const PlainRun& run) override;
  void spectrumBlock(std::string_view prefix, SpectrumText* text) override;
  Status endScan() override;
  bool finishRun() override;

 protected:
  // The motor rows ("#O", "#o") and positions ("#P") of a body's comment
  // line, for -w.
  void noteColumnRows(std::string_view line);
  // Writes `point` to `out`: its -b blank line, its data part (the data line
  // whole or projected), its spectrum. A point without a data line is
  // written only in a scan without data lines (spectrum-first) or, in the
  // usual order, after a comment line, with the -w projection of that line
  // as its data part. A failure is a fatal -w error.
  Status writePoint(const Point& point, BufferedWriter* out);
  // Called by writePoint() for a point that is written, once its data part
  // *dataPart is made and before its spectrum (if any) goes to `out`: a
  // table fits the data part to its titles here.
  virtual void beforeSpectrum(const Point& /*point*/, std::string* /*dataPart*/,
                              BufferedWriter* /*out*/) {}
  // Writes the "#L" line held for the titles of the first point's devices
  // (SpectrumWriter::titlesNameDevices()), if one is, with the titles of
  // `blocks` (the generic ones when null): before the first point, the next
  // comment line or the end of the scan.
  void writePendingLabel(const SpectrumBlocks* blocks);
  // Ok, or the first write failure of the output.
  Status outputStatus();

  const RunSettings& settings_;
  OutputTarget& target_;
  BufferedWriter& messages_;
  ColumnSelection columns_;
  SpectrumWriter spectrumWriter_;
  int scanNumber_ = 0;  // the number the current scan is written under
  TextLineNotes textLineNotes_;
  std::string labelLine_;      // rewritten "#L" line, or "#@" line (-P@A)
  bool labelPending_ = false;  // labelLine_ waits for writePendingLabel()

 private:
  const FileHeaders& headers_;
  const PlainRuns plainRuns_;
  ScanText scanText_;
  std::string pointLine_;  // the data part of the current point
};
