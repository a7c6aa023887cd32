#include "run/driver.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstring>

#include "run/messages.h"
#include "run/scan_selection.h"
#include "text/chars.h"
#include "text/stretches.h"
#include "text/words.h"

namespace {

// While searching, only the first bytes of a word matter ("#S" alone, "#O"
// and a row number): the rest of a longer word is read past, not held.
constexpr size_t kSearchWordPrefix = 8;

// The first line of the --list table.
constexpr std::string_view kListTitles = "scan\toccurrence\tpoints\tcommand\tdate\tline\n";

// "#O" or "#P" followed by a row number: the row and its digit count.
bool motorLine(std::string_view line, char letter, int* row, int* digits) {
  return line.size() > 2 && line[0] == '#' && line[1] == letter &&
         readMotorRow(line.substr(2), row, digits);
}

}  // namespace

namespace {

// No option but -w touches the data lines or looks after them.
bool onlyColumnsTouchDataLines(const RunSettings& s) {
  return !s.spectra.writeSpectra && !s.spectra.mcaFilePrefix && s.text.blankEvery == 0 &&
         s.text.table == TableFormat::None;
}

}  // namespace

bool dataLinesPassUnchanged(const RunSettings& s) {
  return !s.columns.active() && onlyColumnsTouchDataLines(s);
}

bool dataLinesOnlyProjected(const RunSettings& s) {
  return s.columns.active() && onlyColumnsTouchDataLines(s);
}

namespace {

// What the input stream's readInt() takes at the start of `text`, within
// this line: optional whitespace and sign, then decimal digits whose value
// fits an int.
bool beginsWithInt(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  bool negative = i < text.size() && text[i] == '-';
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i == text.size() || !isDigit(text[i])) return false;
  const long long limit = negative ? -static_cast<long long>(INT_MIN) : INT_MAX;
  long long value = 0;
  for (; i < text.size() && isDigit(text[i]); ++i) {
    value = value * 10 + (text[i] - '0');
    if (value > limit) return false;
  }
  return true;
}

bool beginsNewHeader(std::string_view line) {
  return line.size() >= 2 && line[0] == '#' && (line[1] == 'F' || line[1] == 'E');
}

}  // namespace

bool endsScanBody(std::string_view line) {
  if (line.empty() || (line[0] != '#' && !isSpace(line[0]))) return false;
  if (beginsNewHeader(line)) return true;
  size_t i = 0;
  while (i < line.size() && isSpace(line[i])) ++i;
  if (line.substr(i, 2) != "#S" || i + 2 == line.size() || !isSpace(line[i + 2])) return false;
  return beginsWithInt(line.substr(i + 2));
}

Driver::Driver(const RunSettings& settings, BufferedWriter* messages)
    : settings_(settings),
      messages_(*messages),
      target_(settings.output, settings.quiet, messages),
      scanText_(settings.text),
      columns_(settings.columns),
      spectrumReader_(settings.spectra),
      spectrumWriter_(settings.spectra),
      plainCopy_(dataLinesPassUnchanged(settings)),
      plainProjection_(dataLinesOnlyProjected(settings)),
      followHeaders_(settings.text.copyHeader),
      table_(settings.text.table != TableFormat::None),
      tableText_(settings.text.table),
      tableRowStream_(tableText_),
      tableRowSink_{this},
      tableScratch_(size_t{1} << 16) {
  // Point text becomes rows as it is written, never held whole.
  tableScratch_.attachSink(&tableRowSink_);
  // spectra glue: -P@A -PMCADEV all writes each block where it is read
  if (settings.spectra.writesEveryBlockInPlace()) {
    spectrumReader_.setInPlaceWriter([this](std::string_view prefix, SpectrumText* text) {
      spectrumWriter_.writeBlockInPlace(prefix, text, pointOut());
    });
  }
}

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
  if (settings_.listScans) input_.countLines();
  if (settings_.inputName == "-") {
    input_.openDescriptor(STDIN_FILENO);
  } else if (int error = input_.open(settings_.inputName); error != 0) {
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
  // --- spectra glue: notes of the spectrum reader, closing count ---
  bool spectrumNoteOpen = spectrumReader_.finishRun(&messages_);
  spectrumNoteOpen = tableRowFit_.finishRun(&messages_) || spectrumNoteOpen;
  const bool columnNoteOpen = columns_.lineOpen();
  columns_.finishRun(/*lineEndFollows=*/!settings_.quiet, &messages_);
  if (spectrumNoteOpen && !columnNoteOpen && settings_.quiet) messages_.append('\n');
  if (!settings_.listScans) tally_.spectrumBlocksNotWritten = spectrumReader_.blocksNotWritten();
  tally_.spectraOn = settings_.spectra.writeSpectra;
  // --- end of spectra glue ---
  if (tally_.scansWritten == 0) {
    writeNothingExtracted(settings_.inputName, settings_.selection, tally_, &messages_);
  } else {
    writeRunEnd(settings_.inputName, settings_.selection, settings_.quiet, tally_, &messages_);
  }
  return Status::ok();
}

namespace {

// "#O" rows name the motors, "#o" rows give their mnemonics: the search
// hands both to the column selection, wherever it meets them.
bool isMotorRowLetter(char c) { return c == 'O' || c == 'o'; }

}  // namespace

void Driver::noteMotorNames(std::string_view line) {
  int row, digits;
  if (settings_.columns.active() && motorLine(line, 'O', &row, &digits)) {
    columns_.parseMotorNames(row, line.substr(std::min<size_t>(4, line.size())));
  } else if (settings_.columns.active() && motorLine(line, 'o', &row, &digits)) {
    columns_.parseMotorMnemonics(row, line.substr(2 + digits));
  }
}

Status Driver::searchAndExtract() {
  if (followHeaders_) {
    scanText_.collectHeaderText(&input_, [this](std::string_view line) { noteMotorNames(line); });
  }
  if (settings_.listScans) {
    Status s = target_.useStandardOutput();
    if (!s.isOk()) return s;
    target_.stream()->append(kListTitles);
  } else if (settings_.output.toStandardOutput) {
    Status s = target_.useStandardOutput();
    if (!s.isOk()) return s;
    target_.stream()->append(scanText_.firstHeaderText());
  }
  Status searched = searchScans();
  if (!searched.isOk()) return searched;
  if (tally_.stoppedAt && tally_.scansWritten == 0 && input_.readsRegularFile()) {
    tally_.lookedPastStop = true;
    return searchScans();
  }
  return Status::ok();
}

Status Driver::searchScans() {
  SearchStep step = SearchStep::AtLineStart;
  for (;;) {
    if (step != SearchStep::ScanWord) {
      if (step == SearchStep::AtLineStart) {
        // Only a line whose first word begins with '#' can matter here;
        // under -H the lines between scans are read for later headers.
        bool more = followHeaders_ ? passLinesToNextWord() : input_.skipToLineStartingWith('#');
        if (!more) return Status::ok();
      }
      std::string_view word;
      if (!input_.readWordPrefix(&word, kSearchWordPrefix)) return Status::ok();
      step = SearchStep::AtLineStart;
      if (word.size() > 2 && word[0] == '#' && isMotorRowLetter(word[1])) {
        const bool mnemonics = word[1] == 'o';  // the word's view ends at readLine
        int row, digits;
        if (readMotorRow(word.substr(2), &row, &digits)) {
          std::string_view rest;
          input_.readLine(&rest);
          if (settings_.columns.active() && mnemonics) {
            columns_.parseMotorMnemonics(row, rest);
          } else if (settings_.columns.active()) {
            columns_.parseMotorNames(row, rest);
          }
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

bool Driver::passLinesToNextWord() {
  for (;;) {
    std::string_view line;
    if (!input_.peekLine(&line)) return false;
    std::string_view text = withoutFinalCr(line);
    size_t i = 0;
    while (i < text.size() && isSpace(text[i])) ++i;
    const bool scanOrMotorWord = text.size() - i >= 2 && text[i] == '#' &&
                                 (text[i + 1] == 'S' || isMotorRowLetter(text[i + 1]));
    if (inSkippedBody_) {
      if (text.empty()) {
        // The empty line ends the scan; it is no part of what follows.
        inSkippedBody_ = false;
        input_.consumeLine();
        continue;
      }
      if (!beginsNewHeader(text)) {
        if (scanOrMotorWord) return true;
        input_.consumeLine();
        continue;
      }
      inSkippedBody_ = false;  // a new header ends the scan
    }
    if (!(scanOrMotorWord && text[i + 1] == 'S')) scanText_.headers().noteLineBetweenScans(text);
    if (scanOrMotorWord) return true;
    input_.consumeLine();
  }
}

int Driver::noteScanStarted(int number) {
  if (tally_.scansStarted == 0 || number < tally_.lowestNumber) tally_.lowestNumber = number;
  if (tally_.scansStarted == 0 || number > tally_.highestNumber) tally_.highestNumber = number;
  ++tally_.scansStarted;
  return tally_.numbersMet.add(number);
}

Driver::ScanStart Driver::startScan() {
  target_.noteScanWord(currentScanNumber_);
  const long long lineNumber = settings_.listScans ? input_.lineNumber() : 0;
  int number;
  // "#S" without an integer that fits an int starts no scan; the search goes
  // on with the word after it, wherever it stands.
  if (!input_.readInt(&number)) return {Status::ok(), SearchStep::InLine};
  const int occurrence = noteScanStarted(number);
  fileScanNumber_ = currentScanNumber_ = number;
  if (followHeaders_) scanText_.headers().noteScanStart();
  const SelectionOptions& selection = settings_.selection;
  if (!tally_.lookedPastStop && stopBeforeScan(selection, fileScanNumber_)) {
    tally_.stoppedAt = fileScanNumber_;
    return {Status::ok(), SearchStep::Stop};
  }
  if (settings_.text.blankEvery != 0) scanText_.noteScanWord();

  std::string_view rest;
  input_.readLine(&rest);
  const bool numberAsked = numberSelected(selection, currentScanNumber_);
  if (numberAsked) tally_.numberAskedFor = true;
  const bool selected = numberAsked && commandSelected(selection, rest);
  if (selected && tally_.lookedPastStop) {
    tally_.askedForAfterStop = currentScanNumber_;
    return {Status::ok(), SearchStep::Stop};
  }
  if (!selected || tally_.lookedPastStop) {
    inSkippedBody_ = true;
    return {Status::ok(), rest == "#S" ? SearchStep::ScanWord : SearchStep::AtLineStart};
  }
  command_.assign(withoutFinalCr(rest));
  if (settings_.listScans) {
    ++tally_.scansWritten;
    spectrumReader_.resetScanSpectra();
    return {listScan(command_, occurrence, lineNumber)};
  }

  // A per-scan file begins with the header in effect, the one file of -1/-2
  // with the first (a later one follows before the first scan after it).
  const std::string& header =
      target_.opensPerScanFiles() ? scanText_.headerText() : scanText_.firstHeaderText();
  Status opened = target_.openScanOutput(fileScanNumber_, &currentScanNumber_, header);
  if (!opened.isOk()) return {opened};
  ++tally_.scansWritten;
  BufferedWriter* out = target_.stream();
  scanText_.beginScanText(command_, currentScanNumber_, target_.shared(), out);
  titlesPending_ = false;
  tableDataTitles_ = kNoDataTitles;
  columns_.beginScan(fileScanNumber_, command_, &messages_);
  spectrumReader_.resetScanSpectra();
  spectrumWriter_.beginScan();  // spectra glue

  Status body = readScanBody();
  inSkippedBody_ = false;
  if (!body.isOk()) return {body};
  return {target_.endScanOutput()};
}

namespace {

// A field of the --list table: no leading or trailing whitespace, no tab.
void appendField(BufferedWriter* out, std::string_view text) {
  for (char c : trimSpace(text)) out->append(isSpace(c) ? ' ' : c);
}

}  // namespace

Status Driver::listScan(std::string_view command, int occurrence, long long lineNumber) {
  std::string date;
  bool dated = false;
  long long points = 0;
  for (;;) {
    // Runs of plain data lines are counted where they stand.
    while (int lines = takePlainDataRun(nullptr)) points += lines;
    std::string_view line;
    if (!nextBodyLine(&line)) break;
    if (line[0] == '#') {
      if (!dated && line.size() >= 2 && line[1] == 'D') {
        date.assign(line.substr(2));
        dated = true;
      }
      spectrumReader_.noteCommentLine(line);
    } else {
      ++points;
    }
    // Spectrum lines that follow are no points.
    if (input_.peekChar() == '@') {
      (void)spectrumReader_.readPointSpectrum(&input_, currentScanNumber_, 0, &messages_);
    }
  }
  inSkippedBody_ = false;
  BufferedWriter* out = target_.stream();
  out->appendInt(fileScanNumber_);
  out->append('\t');
  out->appendInt(occurrence);
  out->append('\t');
  out->appendInt(points);
  out->append('\t');
  appendField(out, command);
  out->append('\t');
  appendField(out, date);
  out->append('\t');
  out->appendInt(lineNumber);
  out->append('\n');
  return target_.writeStatus();
}

Status Driver::readScanBody() {
  BufferedWriter* out = target_.stream();
  for (;;) {
    if (plainCopy_) copyPlainDataLines(out);
    if (plainProjection_) {
      Status s = projectPlainDataLines(out);
      if (!s.isOk()) return s;
    }
    std::string_view line;
    if (!nextBodyLine(&line)) {
      finishScanSpectra();
      if (table_) {
        emitTableRows();
        // A scan without rows still gets its titles.
        if (titlesPending_) tableText_.appendTitles(tableTitles_, out);
      }
      return target_.writeStatus();
    }
    Status s = line[0] == '#' ? handleCommentLine(line) : handleDataLine(line);
    if (!s.isOk()) return s;
    if (table_) emitTableRows();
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
  if (table_) {
    // A table holds no comment line: the "#L" line gives its titles.
    if (line.size() > 1 && line[1] == 'L') {
      Status s = noteTableTitles(line);
      if (!s.isOk()) return s;
    }
  } else if (spectrumWriter_.writesDeviceLines() && DeviceLines::isDeviceLine(line)) {
    // spectra glue: under -P@A the "#@" lines describe the spectra written,
    // whatever the -c letters say
    if (settings_.text.writeComments && spectrumWriter_.rewriteDeviceLine(line, &labelLine_)) {
      target_.stream()->append(labelLine_);
      target_.stream()->append('\n');
    }
  } else {
    std::string_view written = line;
    if (settings_.columns.active() && line.size() > 1 && line[1] == 'L') {
      labelLine_.clear();
      Status s = columns_.rewriteLabelLine(line, &labelLine_);
      if (!s.isOk()) return s;
      spectrumWriter_.appendSpectrumTitles(&labelLine_);
      written = labelLine_;
    }
    scanText_.writeCommentLine(written, target_.stream());
  }
  spectrumReader_.noteCommentLine(line);

  // Looking at the next byte may move the input buffer: keep the line first
  // where a spectrum may still need it for the projection.
  if (settings_.columns.active()) commentLine_.assign(line);
  if (input_.peekChar() != '@') return Status::ok();
  // A block before the scan's first data line makes it spectrum-first.
  if (spectrumReader_.spectrumFirst() || scanText_.pointNumber() == 0) {
    return collectSpectrumBlocks();
  }
  bool found = spectrumReader_.readPointSpectrum(&input_, currentScanNumber_,
                                                 scanText_.pointNumber(), &messages_);
  if (found && settings_.columns.active()) {
    Status s = columns_.projectDataLine(commentLine_, currentScanNumber_, scanText_.pointNumber(),
                                        &pointLine_);
    if (!s.isOk()) return s;
  }
  finishPoint(found);
  return Status::ok();
}

Status Driver::handleDataLine(std::string_view line) {
  BufferedWriter* out = pointOut();
  scanText_.startPoint(out);
  pointLine_.clear();
  if (settings_.columns.active()) {
    // Without spectra the projected line goes straight to the output.
    Status s = settings_.spectra.writeSpectra
                   ? columns_.projectDataLine(line, currentScanNumber_, scanText_.pointNumber(),
                                              &pointLine_)
                   : columns_.writeDataLine(line, currentScanNumber_, scanText_.pointNumber(), out);
    if (!s.isOk()) return s;
  } else if (settings_.spectra.writeSpectra) {
    pointLine_.assign(line);
  } else {
    out->append(line);
    out->append('\n');
  }
  if (spectrumReader_.spectrumFirst()) {
    finishPoint(spectrumReader_.takePendingSpectrum(currentScanNumber_, scanText_.pointNumber(),
                                                    &messages_));
    // The blocks after this line belong to the next point.
    if (input_.peekChar() == '@') return collectSpectrumBlocks();
    return Status::ok();
  }
  // spectra glue: with every block written in place, the data line goes
  // before the blocks that follow it
  if (settings_.spectra.writesEveryBlockInPlace()) {
    finishPoint(false);
    pointLine_.clear();
  }
  // Without a spectrum file prefix, only a line beginning with '@' can
  // follow as a spectrum.
  bool found = false;
  if (settings_.spectra.mcaFilePrefix || input_.peekChar() == '@') {
    found = spectrumReader_.readPointSpectrum(&input_, currentScanNumber_, scanText_.pointNumber(),
                                              &messages_);
  }
  finishPoint(found);
  return Status::ok();
}

size_t plainDataLineLength(std::string_view text) {
  if (text.empty() || text[0] == '#' || text[0] == '@' || text[0] == '\n' || text[0] == '\r') {
    return 0;
  }
  // An indented line whose first word begins with '#' may end the scan
  // ("#S" and a number): it is looked at on its own.
  if (isSpace(text[0])) {
    size_t i = 1;
    while (i < text.size() && text[i] != '\n' && isSpace(text[i])) ++i;
    if (i == text.size() || text[i] == '#') return 0;
  }
  const void* nl = std::memchr(text.data(), '\n', text.size());
  if (nl == nullptr) return 0;
  size_t lineLength = static_cast<const char*>(nl) - text.data();
  // A CR to remove, or a line after it that may begin a spectrum (or is not
  // in the buffer yet), leaves this line to the line-by-line reading.
  if (text[lineLength - 1] == '\r' || lineLength + 1 == text.size() ||
      text[lineLength + 1] == '@') {
    return 0;
  }
  return lineLength + 1;
}

size_t plainDataRunLength(std::string_view text, int* lines) {
  size_t length = 0;
  int count = 0;
  while (size_t line = plainDataLineLength(text.substr(length))) {
    length += line;
    ++count;
  }
  *lines = count;
  return length;
}

bool Driver::nextBodyLine(std::string_view* line) {
  if (!input_.peekLine(line)) return false;
  *line = withoutFinalCr(*line);
  if (line->empty()) {
    input_.consumeLine();
    return false;
  }
  if (endsScanBody(*line)) return false;
  input_.consumeLine();
  return true;
}

int Driver::takePlainDataRun(BufferedWriter* out) {
  std::string_view text = input_.available();
  int lines;
  size_t length = plainDataRunLength(text, &lines);
  if (length == 0) return 0;
  if (out != nullptr) out->append(text.substr(0, length));
  input_.advance(length);
  return lines;
}

void Driver::copyPlainDataLines(BufferedWriter* out) {
  while (int lines = takePlainDataRun(out)) scanText_.countPlainPoints(lines);
}

Status Driver::projectPlainDataLines(BufferedWriter* out) {
  for (;;) {
    std::string_view text = input_.available();
    size_t used = 0;
    while (size_t length = plainDataLineLength(text.substr(used))) {
      scanText_.countPlainPoints(1);
      Status s = columns_.writeDataLine(text.substr(used, length - 1), currentScanNumber_,
                                        scanText_.pointNumber(), out);
      if (!s.isOk()) return s;
      used += length;
    }
    if (used == 0) return Status::ok();
    input_.advance(used);
  }
}

void Driver::finishPoint(bool spectrumFound) {
  BufferedWriter* out = pointOut();
  // spectra glue: the channels of the table's first row, for its titles
  if (titlesPending_) {
    tableChannels_ =
        spectrumFound ? spectrumWriter_.tableChannels(&spectrumReader_.text()) : WrittenChannels{};
  }
  // spectra glue: a table row's data part fitted to its data titles, so
  // that the channels stay under theirs
  // (column layout: the row layout repeats the data part in every row)
  if (spectrumFound && table_ && tableDataTitles_ != kNoDataTitles &&
      settings_.spectra.layout == SpectrumLayout::Columns) {
    size_t keep;
    const size_t pad = tableRowFit_.fit(pointLine_, tableDataTitles_, currentScanNumber_,
                                        scanText_.pointNumber(), &messages_, &keep);
    pointLine_.resize(keep);
    if (pad > 0) {
      out->append(pointLine_);
      (void)tableScratch_.flush();
      tableRowStream_.emptyFields(pad, target_.stream());
      pointLine_.clear();
    }
  }
  if (spectrumFound) {
    spectrumWriter_.writePointWithSpectrum(&pointLine_, &spectrumReader_.text(), out);
  } else if (settings_.spectra.writeSpectra && !pointLine_.empty()) {
    out->append(pointLine_);
    out->append('\n');
  }
}

Status Driver::noteTableTitles(std::string_view line) {
  tableTitles_.clear();
  if (settings_.columns.active()) {
    labelLine_.clear();
    Status s = columns_.rewriteLabelLine(line, &labelLine_, /*asWritten=*/true);
    if (!s.isOk()) return s;
    appendTitles(std::string_view(labelLine_).substr(3), &tableTitles_);
  } else {
    appendTitles(line.substr(2), &tableTitles_);
  }
  tableDataTitles_ = tableTitles_.size();
  spectrumWriter_.appendTableTitles(&tableTitles_);
  titlesPending_ = true;
  return Status::ok();
}

void Driver::emitTableRows() {
  (void)tableScratch_.flush();
  tableRowStream_.finish(target_.stream());
}

void Driver::TableRowSink::write(std::string_view bytes) {
  BufferedWriter* out = driver->target_.stream();
  if (driver->titlesPending_) {
    // spectra glue: the channels of the column layout are titled by the
    // spectrum writer, from the spectrum of the first row (finishPoint()).
    driver->tableText_.appendTitles(driver->tableTitles_, out, /*endLine=*/false);
    SpectrumWriter::appendChannelTitles(driver->tableChannels_, driver->tableText_.delimiter(),
                                        driver->tableTitles_.empty(), out);
    out->append('\n');
    driver->titlesPending_ = false;
  }
  driver->tableRowStream_.feed(bytes, out);
}

Status Driver::collectSpectrumBlocks() {
  bool taken = spectrumReader_.collectPendingBlocks(&input_);
  // A scan without any data line writes its spectrum alone at its end; its
  // data part is then, as for a block after a comment line in the usual
  // order, the -w projection of the comment line before the block.
  if (!taken || scanText_.pointNumber() != 0 || !settings_.columns.active()) return Status::ok();
  pendingDataPart_.clear();
  return columns_.projectDataLine(commentLine_, currentScanNumber_, 0, &pendingDataPart_);
}

void Driver::finishScanSpectra() {
  // In spectrum-first order the blocks after the last data line belong to no
  // point and are not written; only a scan without data lines (a file of
  // spectra alone) writes the one it holds.
  const bool written = spectrumReader_.hasPendingSpectrum() && scanText_.pointNumber() == 0;
  if (written) {
    pointLine_.swap(pendingDataPart_);
    pendingDataPart_.clear();
    finishPoint(true);
  }
  // spectra glue: blocks not written, the missing-device note
  spectrumReader_.finishScan(written, currentScanNumber_, &messages_);
}
