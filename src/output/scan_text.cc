#include "output/scan_text.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "format/line_rules.h"
#include "text/chars.h"
#include "text/words.h"

namespace {

// How much of a line's start the -H header copy looks at to tell whether the
// line may start a scan (its first word, after any blanks, begins with "#S").
constexpr size_t kScanWordPeek = 256;

std::string capitals(std::string letters) {
  for (char& c : letters) c = upperAscii(c);
  return letters;
}

// Makes room for `more` bytes and a line feed in *text, growing it by
// doubling but never past `limit` and its line feed, so that a copy at the
// limit holds no more than that.
void reserveWithin(std::string* text, size_t more, size_t limit) {
  const size_t needed = text->size() + more + 1;
  if (needed <= text->capacity()) return;
  text->reserve(std::max(needed, std::min(limit + 1, 2 * text->capacity())));
}

// Appends the next line of `input` to *text, as far as *text stays within
// `limit` bytes, without its final CR and with one line feed, and moves past
// it. The line is read piece by piece from the input buffer, so that the
// part left out is never held. True when part of the line was left out.
bool copyLineWithin(InputStream* input, size_t limit, std::string* text) {
  const size_t lineStart = text->size();
  bool cut = false;
  for (;;) {
    std::string_view piece = input->available();
    if (piece.empty()) break;  // a last line without a line feed
    const void* nl = std::memchr(piece.data(), '\n', piece.size());
    const size_t length =
        nl ? static_cast<size_t>(static_cast<const char*>(nl) - piece.data()) : piece.size();
    const size_t take = std::min(length, limit - std::min(limit, text->size()));
    reserveWithin(text, take, limit);
    text->append(piece.substr(0, take));
    cut = cut || take < length;
    input->advance(nl ? length + 1 : length);
    if (nl) break;
  }
  // The CR before the line feed may have come at the end of a piece.
  if (!cut && text->size() > lineStart && text->back() == '\r') text->pop_back();
  text->push_back('\n');
  return cut;
}

}  // namespace

ScanText::ScanText(const ScanTextOptions& options)
    : options_(options),
      commentCharsUpper_(capitals(options.commentChars)),
      motorNamesGoWithPositions_(options.copyHeader && !letterIn(commentCharsUpper_, 'O')) {}

bool ScanText::collectHeaderText(InputStream* input, size_t limit,
                                 const std::function<void(std::string_view)>& onMotorRow) {
  std::string header;
  bool cut = false;
  std::string_view start;
  while (input->peekLineStart(&start, kScanWordPeek)) {
    // Only a line whose first word begins with "#S" may start a scan; that
    // one is looked at whole, with the search's own rule.
    if (mayStartScan(start)) {
      std::string_view line;
      input->peekLine(&line);
      if (searchStartsScanOn(withoutFinalCr(line))) break;
    }
    const bool full = header.size() >= limit;
    cut = cut || full;
    if (start.starts_with("#O") || start.starts_with("#o")) {
      // Motor names: held whole, as the search holds them without -H.
      std::string_view line;
      input->peekLine(&line);
      line = withoutFinalCr(line);
      onMotorRow(line);
      if (!full) {
        const size_t take = std::min(line.size(), limit - header.size());
        cut = cut || take < line.size();
        reserveWithin(&header, take, limit);
        header.append(line.substr(0, take));
        header.push_back('\n');
      }
      input->consumeLine();
    } else if (full) {
      input->skipLine();
    } else {
      cut = copyLineWithin(input, limit, &header) || cut;
    }
  }
  headers_.setFirst(std::move(header));
  return cut;
}

void ScanText::beginScanText(std::string_view command, int scanNumber, bool sharedOutput,
                             BufferedWriter* out) {
  if (sharedOutput) {
    if (sharedOutputUsed_ && options_.blankBetweenScans) out->append('\n');
    sharedOutputUsed_ = true;
    if (headers_.generation() != sharedHeaderGeneration_) {
      out->append(headers_.current());
      sharedHeaderGeneration_ = headers_.generation();
    }
  }
  if (options_.writesScanLine()) {
    out->append("#S ");
    out->appendInt(scanNumber);
    out->append(' ');
    out->append(command);
    out->append('\n');
  }
  pointNumber_ = 0;
}

void ScanText::writeCommentLine(std::string_view line, BufferedWriter* out) const {
  if (!options_.writeComments) return;
  char letter = line.size() < 2 ? '\0' : line[1];
  if (letter == 'O' && motorNamesGoWithPositions_) letter = 'P';
  if (writesWithoutName(letter)) {
    out->append(dropFirstWord(line));
  } else if (options_.commentChars.empty() || letterIn(options_.commentChars, letter)) {
    out->append(line);
  } else {
    return;
  }
  out->append('\n');
}
