#include "run/driver.h"

#include <algorithm>

#include "run/messages.h"
#include "run/scan_selection.h"

namespace {

// "#O" or "#P" followed by a row number: the row and its digit count.
bool motorLine(std::string_view line, char letter, int* row, int* digits) {
  return line.size() > 2 && line[0] == '#' && line[1] == letter &&
         readMotorRow(line.substr(2), row, digits);
}

}  // namespace

Driver::Driver(const RunSettings& settings, BufferedWriter* messages)
    : settings_(settings),
      messages_(*messages),
      target_(settings, messages),
      scanText_(settings),
      columns_(settings.columns),
      spectrumReader_(settings),
      spectrumWriter_(settings) {}

Status Driver::run() {
  if (!settings_.quiet) {
    writeStatusLine(settings_, &messages_);
    (void)messages_.flush();
  }
  Status opened = input_.open(settings_.inputName);
  if (!opened.isOk()) return opened;
  unsigned long long device, inode;
  if (input_.identity(&device, &inode)) target_.setInputIdentity(device, inode);

  Status result = searchAndExtract();
  if (result.isOk() && input_.readFailed()) {
    result = Status::error("\nERROR: Cannot read file " + settings_.inputName + ".\n");
  }
  if (!result.isOk()) {
    target_.abandon();
    return result;
  }
  Status finished = target_.finishRun();
  if (!finished.isOk()) return finished;
  if (!settings_.quiet) writeClosingMessage(settings_, &messages_);
  return Status::ok();
}

void Driver::noteMotorNames(std::string_view line) {
  int row, digits;
  if (motorLine(line, 'O', &row, &digits)) {
    columns_.parseMotorNames(row, line.substr(std::min<size_t>(4, line.size())));
  }
}

Status Driver::searchAndExtract() {
  if (settings_.copyHeader) {
    scanText_.collectHeaderText(&input_, [this](std::string_view line) { noteMotorNames(line); });
  }
  if (settings_.toStandardOutput) {
    target_.useStandardOutput();
    target_.stream()->append(scanText_.headerText());
  }

  bool scanWordPending = false;
  for (;;) {
    if (!scanWordPending) {
      std::string_view word;
      if (!input_.readWord(&word)) return Status::ok();
      if (word.size() > 2 && word[0] == '#' && word[1] == 'O') {
        int row, digits;
        if (readMotorRow(word.substr(2), &row, &digits)) {
          std::string_view rest;
          input_.readLine(&rest);
          columns_.parseMotorNames(row, rest);
        } else {
          input_.skipLine();
        }
        continue;
      }
      if (word.size() < 2 || word[0] != '#' || word[1] != 'S') {
        input_.skipLine();
        continue;
      }
      // A longer word such as "#S12" starts no scan; the search goes on
      // with the next word of the same line.
      if (word.size() > 2) continue;
    }
    bool stop = false;
    scanWordPending = false;
    Status s = startScan(&stop, &scanWordPending);
    if (!s.isOk() || stop) return s;
  }
}

Status Driver::startScan(bool* stop, bool* scanWordPending) {
  target_.noteScanWord(currentScanNumber_);
  int number;
  // "#S" without an integer that fits an int starts no scan.
  if (!input_.readInt(&number)) return Status::ok();
  fileScanNumber_ = currentScanNumber_ = number;
  if (stopBeforeScan(settings_, fileScanNumber_)) {
    *stop = true;
    return Status::ok();
  }
  if (settings_.blankEvery != 0) scanText_.noteScanWord();

  std::string_view rest;
  input_.readLine(&rest);
  if (!selectScan(settings_, currentScanNumber_, rest)) {
    *scanWordPending = rest == "#S";
    return Status::ok();
  }
  command_.assign(withoutFinalCr(rest));

  Status opened = target_.openScanOutput(fileScanNumber_, &currentScanNumber_,
                                         scanText_.headerText());
  if (!opened.isOk()) return opened;
  BufferedWriter* out = target_.stream();
  scanText_.beginScanText(command_, currentScanNumber_, target_.shared(), out);
  columns_.beginScan(command_, &messages_);
  spectrumReader_.resetScanSpectra();

  Status body = readScanBody();
  if (!body.isOk()) return body;
  return target_.endScanOutput();
}

Status Driver::readScanBody() {
  BufferedWriter* out = target_.stream();
  for (;;) {
    std::string_view line;
    input_.readLine(&line);
    line = withoutFinalCr(line);
    if (line.empty()) return out->status();
    Status s = line[0] == '#' ? handleCommentLine(line) : handleDataLine(line);
    if (!s.isOk()) return s;
    if (out->failed()) return out->status();
  }
}

Status Driver::handleCommentLine(std::string_view line) {
  pointLine_.clear();
  int row, digits;
  noteMotorNames(line);
  if (motorLine(line, 'P', &row, &digits)) {
    columns_.parseMotorPositions(row, line.substr(2 + digits));
  }
  std::string_view written = line;
  if (settings_.columns.active() && line.size() > 1 && line[1] == 'L') {
    labelLine_.clear();
    Status s = columns_.rewriteLabelLine(line, &labelLine_);
    if (!s.isOk()) return s;
    spectrumWriter_.appendSpectrumTitles(&labelLine_);
    written = labelLine_;
  }
  BufferedWriter* out = target_.stream();
  scanText_.writeCommentLine(written, out);
  spectrumReader_.noteDeviceLine(line);

  // Looking at the next byte may move the input buffer: keep the line first
  // where a spectrum may still need it for the projection.
  if (settings_.columns.active()) commentLine_.assign(line);
  if (input_.peekChar() != '@') return Status::ok();
  bool found = spectrumReader_.readPointSpectrum(&input_, currentScanNumber_,
                                                 scanText_.pointNumber(), &messages_);
  if (found && settings_.columns.active()) {
    Status s = columns_.projectDataLine(commentLine_, currentScanNumber_,
                                        scanText_.pointNumber(), &pointLine_);
    if (!s.isOk()) return s;
  }
  return finishPoint(found);
}

Status Driver::handleDataLine(std::string_view line) {
  BufferedWriter* out = target_.stream();
  scanText_.startPoint(out);
  pointLine_.clear();
  if (settings_.columns.active()) {
    Status s = columns_.projectDataLine(line, currentScanNumber_, scanText_.pointNumber(),
                                        &pointLine_);
    if (!s.isOk()) return s;
    line = pointLine_;
  } else if (settings_.writeSpectra) {
    pointLine_.assign(line);
  }
  if (!settings_.writeSpectra) {
    out->append(line);
    out->append('\n');
  }
  bool found = spectrumReader_.readPointSpectrum(&input_, currentScanNumber_,
                                                 scanText_.pointNumber(), &messages_);
  return finishPoint(found);
}

Status Driver::finishPoint(bool spectrumFound) {
  BufferedWriter* out = target_.stream();
  if (spectrumFound) {
    spectrumWriter_.writePointWithSpectrum(&pointLine_, &spectrumReader_.text(), out);
  } else if (settings_.writeSpectra && !pointLine_.empty()) {
    out->append(pointLine_);
    out->append('\n');
  }
  return Status::ok();
}
