#include "run/scan_search.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "format/line_rules.h"
#include "text/chars.h"
#include "text/stretches.h"
#include "text/words.h"

namespace {

// While searching, only the first bytes of a word matter ("#S" alone, "#O"
// and a row number): the rest of a longer word is read past, not held.
constexpr size_t kSearchWordPrefix = 8;

// "#O" rows name the motors, "#o" rows give their mnemonics: the search
// hands both on, wherever it meets them.
bool isMotorRowLetter(char c) { return c == 'O' || c == 'o'; }

// The first word of `text` begins with "#O" or "#o".
bool startsWithMotorWord(std::string_view text) {
  size_t i = 0;
  while (i < text.size() && isSpace(text[i])) ++i;
  return text.size() - i >= 2 && text[i] == '#' && isMotorRowLetter(text[i + 1]);
}

}  // namespace

bool motorRowInLine(std::string_view line, MotorRow* row) {
  int digits;
  row->mnemonics = motorRow(line, 'o', &row->row, &digits);
  if (!row->mnemonics && !motorRow(line, 'O', &row->row, &digits)) return false;
  row->text =
      row->mnemonics ? line.substr(2 + digits) : line.substr(std::min<size_t>(4, line.size()));
  return true;
}

ScanSearch::ScanSearch(InputStream* input, const SelectionOptions& selection, FileHeaders* headers)
    : input_(*input), selection_(selection), headers_(headers) {}

bool ScanSearch::readFirstHeader() {
  return headers_->readFirst(&input_, [this](std::string_view line) {
    MotorRow row;
    if (onMotorRow_ && motorRowInLine(line, &row)) onMotorRow_(row);
  });
}

void ScanSearch::lookPastStop() {
  tally_.lookedPastStop = true;
  step_ = Step::AtLineStart;
}

int ScanSearch::noteScanStarted(int number) {
  if (tally_.scansStarted == 0 || number < tally_.lowestNumber) tally_.lowestNumber = number;
  if (tally_.scansStarted == 0 || number > tally_.highestNumber) tally_.highestNumber = number;
  ++tally_.scansStarted;
  return tally_.numbersMet.add(number);
}

bool ScanSearch::findScanWord(long long* wordOffset) {
  if (step_ == Step::ScanWord) {
    *wordOffset = scanWordOffset_;
    return true;
  }
  for (;;) {
    if (step_ == Step::AtLineStart && !passToNextHashLine()) return false;
    std::string_view word;
    if (!input_.readWordPrefix(&word, kSearchWordPrefix)) return false;
    step_ = Step::AtLineStart;
    if (word.size() > 2 && word[0] == '#' && isMotorRowLetter(word[1])) {
      takeMotorRow(word);
      continue;
    }
    if (word.size() < 2 || word[0] != '#' || word[1] != 'S') {
      input_.skipLine();
      continue;
    }
    // A longer word such as "#S12" starts no scan; the search goes on
    // with the next word of the same line.
    if (word.size() > 2) {
      step_ = Step::InLine;
      continue;
    }
    *wordOffset = input_.position() - 2;
    return true;
  }
}

bool ScanSearch::passToNextHashLine() {
  // Only a line whose first word begins with '#' can matter here; under -H
  // the lines between scans are read for later headers.
  return headers_ != nullptr ? passLinesToNextWord() : input_.skipToLineStartingWith('#');
}

void ScanSearch::takeMotorRow(std::string_view word) {
  MotorRow row;
  row.mnemonics = word[1] == 'o';  // the word's view ends at readLine
  int digits;
  if (readMotorRow(word.substr(2), &row.row, &digits)) {
    input_.readLine(&row.text);
    if (onMotorRow_) onMotorRow_(row);
  } else {
    input_.skipLine();
  }
}

ScanSearch::Result ScanSearch::next(ScanFound* scan) {
  for (;;) {
    long long wordOffset;
    if (!findScanWord(&wordOffset)) return Result::End;
    // The "#S" word has been read: number, stop test, selection.
    step_ = Step::AtLineStart;
    const long long lineNumber = input_.countsLines() ? input_.lineNumber() : 0;
    int number;
    // "#S" without an integer that fits an int starts no scan; the search
    // goes on with the word after it, wherever it stands.
    if (input_.readInt(&number)) return startScan(number, wordOffset, lineNumber, scan);
    step_ = Step::InLine;
  }
}

ScanSearch::Result ScanSearch::startScan(int number, long long wordOffset, long long lineNumber,
                                         ScanFound* scan) {
  const int occurrence = noteScanStarted(number);
  if (headers_ != nullptr) headers_->noteScanStart();
  if (!tally_.lookedPastStop && stopBeforeScan(selection_, number)) {
    tally_.stoppedAt = number;
    return Result::Stop;
  }
  std::string_view rest;
  const long long restOffset = input_.position();
  input_.readLine(&rest);
  const bool numberAsked = numberSelected(selection_, number, occurrence);
  if (numberAsked) tally_.numberAskedFor = true;
  const bool selected =
      numberAsked && commandSelected(selection_, rest) && wordOffset >= firstSelectable_;
  if (selected && tally_.lookedPastStop) {
    tally_.askedForAfterStop = number;
    return Result::Stop;
  }
  if (!selected || tally_.lookedPastStop) {
    inSkippedBody_ = true;
    if (rest == "#S") {
      step_ = Step::ScanWord;
      scanWordOffset_ = restOffset;
    }
  }
  *scan = ScanFound{number,     occurrence, withoutFinalCr(rest),
                    lineNumber, wordOffset, selected && !tally_.lookedPastStop};
  return Result::Scan;
}

bool ScanSearch::passLinesToNextWord() {
  for (;;) {
    if (inSkippedBody_ && passDataLinesOfSkippedBody()) continue;
    std::string_view line;
    if (!input_.peekLine(&line)) return false;
    const std::string_view text = withoutFinalCr(line);
    const bool scanWord = mayStartScan(text);
    const bool scanOrMotorWord = scanWord || startsWithMotorWord(text);
    if (inSkippedBody_) {
      if (text.empty()) {
        // The empty line ends the scan; it is no part of what follows.
        inSkippedBody_ = false;
        input_.consumeLine();
        continue;
      }
      if (!startsFileHeader(text)) {
        if (scanOrMotorWord) return true;
        input_.consumeLine();
        continue;
      }
      inSkippedBody_ = false;  // a new header ends the scan
    }
    if (!scanWord) headers_->noteLineBetweenScans(text);
    if (scanOrMotorWord) return true;
    input_.consumeLine();
  }
}

bool ScanSearch::passDataLinesOfSkippedBody() {
  // A body line whose first byte is neither '#' nor whitespace is no empty
  // line, header, scan or motor word: such whole lines are passed over in
  // the buffer, without handing each out.
  const std::string_view run = input_.available();
  size_t used = 0;
  while (used < run.size() && run[used] != '#' && !isSpace(run[used])) {
    const void* lf = std::memchr(run.data() + used, '\n', run.size() - used);
    if (lf == nullptr) break;  // a line the buffer holds in part: read by the caller
    used = static_cast<size_t>(static_cast<const char*>(lf) - run.data()) + 1;
  }
  if (used == 0) return false;
  input_.advance(used);
  return true;
}
