#include "run/driver.h"

#include <algorithm>
#include <cstring>

#include "run/messages.h"
#include "run/scan_selection.h"
#include "text/words.h"

namespace {

// While searching, only the first bytes of a word matter ("#S" alone, "#O"
// and a row number): the rest of a longer word is read past, not held.
constexpr size_t kSearchWordPrefix = 8;

// "#O" or "#P" followed by a row number: the row and its digit count.
bool motorLine(std::string_view line, char letter, int* row, int* digits) {
  return line.size() > 2 && line[0] == '#' && line[1] == letter &&
         readMotorRow(line.substr(2), row, digits);
}

}  // namespace

bool dataLinesPassUnchanged(const RunSettings& s) {
  return !s.columns.active() && !s.spectra.writeSpectra && !s.spectra.mcaFilePrefix &&
         s.text.blankEvery == 0;
}

Driver::Driver(const RunSettings& settings, BufferedWriter* messages)
    : settings_(settings),
      messages_(*messages),
      target_(settings.output, settings.quiet, messages),
      scanText_(settings.text),
      columns_(settings.columns),
      spectrumReader_(settings.spectra),
      spectrumWriter_(settings.spectra),
      plainCopy_(dataLinesPassUnchanged(settings)) {}

Status Driver::run() {
  if (!settings_.quiet) {
    writeStatusLine(settings_.inputName, settings_.selection, &messages_);
    (void)messages_.flush();
  }
  // Live pipes: before a read that would wait, what is written goes out.
  input_.setFlushHook({[this] { return target_.stream()->buffered() + messages_.buffered() > 0; },
                       [this] {
                         (void)target_.stream()->flush();
                         (void)messages_.flush();
                       }});
  if (int error = input_.open(settings_.inputName); error != 0) {
    return cannotOpenError(settings_.inputName, error);
  }
  unsigned long long device, inode;
  if (input_.identity(&device, &inode)) target_.setInputIdentity(device, inode);

  Status result = searchAndExtract();
  if (result.isOk() && input_.readFailed()) {
    result = cannotReadError(settings_.inputName, input_.readFailure());
  }
  if (const SeparateFileSource& files = spectrumReader_.separateFile();
      result.isOk() && !files.failedFile().empty()) {
    result = cannotReadError(files.failedFile(), files.failure());
  }
  if (!result.isOk()) {
    target_.abandon();
    return result;
  }
  Status finished = target_.finishRun();
  if (!finished.isOk()) return finished;
  if (!settings_.quiet) writeClosingMessage(settings_.selection, &messages_);
  return Status::ok();
}

void Driver::noteMotorNames(std::string_view line) {
  int row, digits;
  if (settings_.columns.active() && motorLine(line, 'O', &row, &digits)) {
    columns_.parseMotorNames(row, line.substr(std::min<size_t>(4, line.size())));
  }
}

Status Driver::searchAndExtract() {
  if (settings_.text.copyHeader) {
    scanText_.collectHeaderText(&input_, [this](std::string_view line) { noteMotorNames(line); });
  }
  if (settings_.output.toStandardOutput) {
    Status s = target_.useStandardOutput();
    if (!s.isOk()) return s;
    target_.stream()->append(scanText_.headerText());
  }

  SearchStep step = SearchStep::AtLineStart;
  for (;;) {
    if (step != SearchStep::ScanWord) {
      // Only a line whose first word begins with '#' can matter here.
      if (step == SearchStep::AtLineStart && !input_.skipToLineStartingWith('#')) {
        return Status::ok();
      }
      std::string_view word;
      if (!input_.readWordPrefix(&word, kSearchWordPrefix)) return Status::ok();
      step = SearchStep::AtLineStart;
      if (word.size() > 2 && word[0] == '#' && word[1] == 'O') {
        int row, digits;
        if (readMotorRow(word.substr(2), &row, &digits)) {
          std::string_view rest;
          input_.readLine(&rest);
          if (settings_.columns.active()) columns_.parseMotorNames(row, rest);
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
      if (word.size() > 2) {
        step = SearchStep::InLine;
        continue;
      }
    }
    ScanStart start = startScan();
    if (!start.status.isOk() || start.next == SearchStep::Stop) return start.status;
    step = start.next;
  }
}

Driver::ScanStart Driver::startScan() {
  target_.noteScanWord(currentScanNumber_);
  int number;
  // "#S" without an integer that fits an int starts no scan; the search goes
  // on with the word after it, wherever it stands.
  if (!input_.readInt(&number)) return {Status::ok(), SearchStep::InLine};
  fileScanNumber_ = currentScanNumber_ = number;
  if (stopBeforeScan(settings_.selection, fileScanNumber_)) return {Status::ok(), SearchStep::Stop};
  if (settings_.text.blankEvery != 0) scanText_.noteScanWord();

  std::string_view rest;
  input_.readLine(&rest);
  if (!selectScan(settings_.selection, currentScanNumber_, rest)) {
    return {Status::ok(), rest == "#S" ? SearchStep::ScanWord : SearchStep::AtLineStart};
  }
  command_.assign(withoutFinalCr(rest));

  Status opened = target_.openScanOutput(fileScanNumber_, &currentScanNumber_,
                                         scanText_.headerText());
  if (!opened.isOk()) return {opened};
  BufferedWriter* out = target_.stream();
  scanText_.beginScanText(command_, currentScanNumber_, target_.shared(), out);
  columns_.beginScan(command_, &messages_);
  spectrumReader_.resetScanSpectra();

  Status body = readScanBody();
  if (!body.isOk()) return {body};
  return {target_.endScanOutput()};
}

Status Driver::readScanBody() {
  BufferedWriter* out = target_.stream();
  for (;;) {
    if (plainCopy_) copyPlainDataLines(out);
    std::string_view line;
    input_.readLine(&line);
    line = withoutFinalCr(line);
    if (line.empty()) return target_.writeStatus();
    Status s = line[0] == '#' ? handleCommentLine(line) : handleDataLine(line);
    if (!s.isOk()) return s;
    if (out->failed()) return target_.writeStatus();
  }
}

Status Driver::handleCommentLine(std::string_view line) {
  pointLine_.clear();
  int row, digits;
  noteMotorNames(line);
  if (settings_.columns.active() && motorLine(line, 'P', &row, &digits)) {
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
  finishPoint(found);
  return Status::ok();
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
  } else if (settings_.spectra.writeSpectra) {
    pointLine_.assign(line);
  }
  if (!settings_.spectra.writeSpectra) {
    out->append(line);
    out->append('\n');
  }
  // Without a spectrum file prefix, only a line beginning with '@' can
  // follow as a spectrum.
  bool found = false;
  if (settings_.spectra.mcaFilePrefix || input_.peekChar() == '@') {
    found = spectrumReader_.readPointSpectrum(&input_, currentScanNumber_,
                                              scanText_.pointNumber(), &messages_);
  }
  finishPoint(found);
  return Status::ok();
}

size_t plainDataRunLength(std::string_view text, int* lines) {
  size_t length = 0;
  int count = 0;
  for (;;) {
    std::string_view rest = text.substr(length);
    if (rest.empty() || rest[0] == '#' || rest[0] == '@' || rest[0] == '\n' || rest[0] == '\r') {
      break;
    }
    const void* nl = std::memchr(rest.data(), '\n', rest.size());
    if (nl == nullptr) break;
    size_t lineLength = static_cast<const char*>(nl) - rest.data();
    // A CR to remove, or a line after it that may begin a spectrum (or is not
    // in the buffer yet), ends the run before this line.
    if (rest[lineLength - 1] == '\r' || lineLength + 1 == rest.size() ||
        rest[lineLength + 1] == '@') {
      break;
    }
    length += lineLength + 1;
    ++count;
  }
  *lines = count;
  return length;
}

void Driver::copyPlainDataLines(BufferedWriter* out) {
  for (;;) {
    std::string_view text = input_.available();
    int lines;
    size_t length = plainDataRunLength(text, &lines);
    if (length == 0) return;
    out->append(text.substr(0, length));
    input_.advance(length);
    scanText_.countPlainPoints(lines);
  }
}

void Driver::finishPoint(bool spectrumFound) {
  BufferedWriter* out = target_.stream();
  if (spectrumFound) {
    spectrumWriter_.writePointWithSpectrum(&pointLine_, &spectrumReader_.text(), out);
  } else if (settings_.spectra.writeSpectra && !pointLine_.empty()) {
    out->append(pointLine_);
    out->append('\n');
  }
}
