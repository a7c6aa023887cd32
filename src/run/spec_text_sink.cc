#include "run/spec_text_sink.h"

#include "columns/header_tables.h"
#include "format/line_rules.h"
#include "spectra/device_lines.h"

namespace {

// No option but -w touches the data lines or looks after them.
bool onlyColumnsTouchDataLines(const RunSettings& s) {
  return !s.spectra.writeSpectra && !s.spectra.mcaFilePrefix && s.text.blankEvery == 0 &&
         s.text.table == TableFormat::None;
}

ScanSink::PlainRuns plainRunsFor(const RunSettings& s) {
  if (dataLinesPassUnchanged(s)) return ScanSink::PlainRuns::Whole;
  if (dataLinesOnlyProjected(s)) return ScanSink::PlainRuns::ByLine;
  return ScanSink::PlainRuns::None;
}

}  // namespace

bool dataLinesPassUnchanged(const RunSettings& s) {
  return !s.columns.active() && onlyColumnsTouchDataLines(s);
}

bool dataLinesOnlyProjected(const RunSettings& s) {
  return s.columns.active() && onlyColumnsTouchDataLines(s);
}

bool textLinesWritten(const RunSettings& s) {
  return !s.columns.active() && !s.spectra.writeSpectra && s.text.table == TableFormat::None;
}

SpecTextSink::SpecTextSink(const RunSettings& settings, const FileHeaders& headers,
                           OutputTarget* target, BufferedWriter* messages)
    : settings_(settings),
      target_(*target),
      messages_(*messages),
      columns_(settings.columns),
      spectrumWriter_(settings.spectra),
      headers_(headers),
      plainRuns_(plainRunsFor(settings)),
      scanText_(settings.text, headers) {}

Status SpecTextSink::beginRun() {
  if (!settings_.output.toStandardOutput) return Status::ok();
  Status s = target_.useStandardOutput();
  if (!s.isOk()) return s;
  target_.stream()->append(headers_.first());
  return Status::ok();
}

void SpecTextSink::motorRow(const MotorRow& row) {
  if (!settings_.columns.active()) return;
  if (row.mnemonics) {
    columns_.parseMotorMnemonics(row.row, row.text);
  } else {
    columns_.parseMotorNames(row.row, row.text);
  }
}

Status SpecTextSink::beginScan(const ScanFound& scan) {
  if (settings_.text.blankEvery != 0) scanText_.noteScanWord();
  // A per-scan file begins with the header in effect, the one file of -1/-2
  // with the first (a later one follows before the first scan after it).
  const std::string& header = target_.opensPerScanFiles() ? headers_.current() : headers_.first();
  scanNumber_ = scan.number;
  Status opened = target_.openScanOutput(scan.number, &scanNumber_, header);
  if (!opened.isOk()) return opened;
  textLineNotes_.beginScan(scan.number);
  // A held scan drops the one before (--last on an input read once).
  if (target_.holdsEachScan()) scanText_.forgetSharedOutput();
  scanText_.beginScanText(scan.command, scanNumber_, target_.shared(), target_.stream());
  columns_.beginScan(scan.number, scan.command, &messages_);
  spectrumWriter_.beginScan();
  return Status::ok();
}

void SpecTextSink::noteColumnRows(std::string_view line) {
  if (!settings_.columns.active()) return;
  MotorRow row;
  int position, digits;
  if (motorRowInLine(line, &row)) {
    motorRow(row);
  } else if (::motorRow(line, 'P', &position, &digits)) {
    columns_.parseMotorPositions(position, line.substr(2 + digits));
  }
}

void SpecTextSink::writePendingLabel(const SpectrumBlocks* blocks) {
  if (!labelPending_) return;
  labelPending_ = false;
  spectrumWriter_.appendSpectrumTitles(&labelLine_, blocks);
  scanText_.writeCommentLine(labelLine_, target_.stream());
}

Status SpecTextSink::commentLine(std::string_view line) {
  writePendingLabel(nullptr);
  noteColumnRows(line);
  if (spectrumWriter_.writesDeviceLines() && DeviceLines::isDeviceLine(line)) {
    // Under -P@A the "#@" lines describe the spectra written, whatever the
    // -c letters say.
    if (settings_.text.writeComments && spectrumWriter_.rewriteDeviceLine(line, &labelLine_)) {
      BufferedWriter* out = target_.stream();
      out->append(labelLine_);
      out->append('\n');
    }
    return outputStatus();
  }
  std::string_view written = line;
  if (settings_.columns.active() && isLabelLine(line)) {
    labelLine_.clear();
    // A title row without "#L" (-c l) is read by whitespace-splitting
    // readers: its titles lose their blanks. An "#L" line keeps them.
    const TitleForm form =
        scanText_.writesWithoutName('L') ? TitleForm::WithoutBlanks : TitleForm::AsWritten;
    Status s = columns_.rewriteLabelLine(line, form, &labelLine_);
    if (!s.isOk()) return s;
    // Titles that name the devices wait for the first point's blocks.
    labelPending_ = spectrumWriter_.titlesNameDevices();
    if (labelPending_) return Status::ok();
    spectrumWriter_.appendSpectrumTitles(&labelLine_);
    written = labelLine_;
  }
  scanText_.writeCommentLine(written, target_.stream());
  return outputStatus();
}

Status SpecTextSink::textLine(std::string_view line) {
  if (!textLinesWritten(settings_)) {
    textLineNotes_.count();
    return Status::ok();
  }
  BufferedWriter* out = target_.stream();
  out->append(line);
  out->append('\n');
  return outputStatus();
}

Status SpecTextSink::writePoint(const Point& point, BufferedWriter* out) {
  const bool columns = settings_.columns.active();
  const bool spectra = settings_.spectra.writeSpectra;
  writePendingLabel(point.blocks);
  pointLine_.clear();
  if (point.hasDataLine) {
    scanText_.startPoint(out);
    if (columns) {
      // Without spectra the projected line goes straight to the output.
      Status s =
          spectra ? columns_.projectDataLine(point.dataLine, scanNumber_, point.number, &pointLine_)
                  : columns_.writeDataLine(point.dataLine, scanNumber_, point.number, out);
      if (!s.isOk()) return s;
    } else if (spectra) {
      pointLine_.assign(point.dataLine);
    } else {
      out->append(point.dataLine);
      out->append('\n');
    }
  } else {
    // In spectrum-first order the blocks after the last data line belong to
    // no point and are not written; only a scan without data lines (a file
    // of spectra alone) writes the one it holds. Its data part is then, as
    // for a block after a comment line in the usual order, the -w
    // projection of the comment line before the block.
    if (point.spectrum == nullptr || (point.spectrumFirst && point.number != 0)) {
      return Status::ok();
    }
    if (columns) {
      Status s = columns_.projectDataLine(point.lineBefore, scanNumber_, point.number, &pointLine_);
      if (!s.isOk()) return s;
    }
  }
  beforeSpectrum(point, &pointLine_, out);
  if (point.spectrum != nullptr) {
    spectrumWriter_.writePointWithSpectrum(&pointLine_, point.spectrum, out, point.blocks);
  } else if (spectra && !pointLine_.empty()) {
    out->append(pointLine_);
    out->append('\n');
  }
  return Status::ok();
}

Status SpecTextSink::point(const Point& point) {
  Status s = writePoint(point, target_.stream());
  if (!s.isOk()) return s;
  return outputStatus();
}

Status SpecTextSink::plainRun(const PlainRun& run) {
  scanText_.countPlainPoints(run.lines);
  BufferedWriter* out = target_.stream();
  if (plainRuns_ == PlainRuns::Whole) {
    out->append(run.text);
    return Status::ok();
  }
  return columns_.writeDataLine(run.text.substr(0, run.text.size() - 1), scanNumber_,
                                run.lastNumber, out);
}

void SpecTextSink::spectrumBlock(std::string_view prefix, SpectrumText* text) {
  spectrumWriter_.writeBlockInPlace(prefix, text, target_.stream());
}

Status SpecTextSink::endScan() {
  writePendingLabel(nullptr);
  textLineNotes_.endScan(&messages_);
  Status s = target_.writeStatus();
  if (!s.isOk()) return s;
  return target_.endScanOutput();
}

bool SpecTextSink::finishRun() {
  // The notes' counts follow on the line of their notes; the closing message
  // (or, under -v, the driver) ends it.
  const bool columnsOpen = columns_.lineOpen();
  columns_.finishRun(/*lineEndFollows=*/true, &messages_);
  return textLineNotes_.finishRun(&messages_) || columnsOpen;
}

Status SpecTextSink::outputStatus() {
  if (target_.stream()->failed()) return target_.writeStatus();
  return Status::ok();
}
