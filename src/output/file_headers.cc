#include "output/file_headers.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "format/line_rules.h"
#include "text/words.h"

namespace {

// How much of a line's start the first-header copy looks at to tell whether
// the line may start a scan (its first word, after any blanks, begins with
// "#S").
constexpr size_t kScanWordPeek = 256;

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

void FileHeaders::setFirst(std::string text) { first_ = std::move(text); }

bool FileHeaders::readFirst(InputStream* input,
                            const std::function<void(std::string_view)>& onMotorRow) {
  const size_t limit = limit_;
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
  first_ = std::move(header);
  return cut;
}

bool FileHeaders::append(std::string* text, std::string_view line) {
  if (text->size() >= limit_) return false;
  const size_t take = std::min(line.size(), limit_ - text->size());
  text->append(line.substr(0, take));
  text->push_back('\n');
  return take == line.size();
}

void FileHeaders::startHeader(std::string_view line) {
  pending_.clear();
  if (!append(&pending_, line)) laterHeaderCut_ = true;
  pendingHasF_ = line[1] == 'F';
  run_.clear();
  runCut_ = false;
}

void FileHeaders::noteLineBetweenScans(std::string_view line) {
  if (startsFileHeader(line)) {
    if (line[1] == 'F' || !pendingHasF_) {
      startHeader(line);
      return;
    }
    // The "#E" line of the header that "#F" began.
    pendingHasF_ = false;
    if (!append(&pending_, line)) laterHeaderCut_ = true;
    return;
  }
  if (!pending_.empty()) {
    if (!append(&pending_, line)) laterHeaderCut_ = true;
    return;
  }
  if (line.empty()) {
    run_.clear();
    runCut_ = false;
    return;
  }
  if (!append(&run_, line)) runCut_ = true;
  if (startsMotorNameRow(line)) {
    pending_ = std::move(run_);
    run_.clear();
    laterHeaderCut_ = laterHeaderCut_ || runCut_;
    runCut_ = false;
    pendingHasF_ = false;
  }
}

void FileHeaders::noteScanStart() {
  if (!pending_.empty()) {
    current_ = std::move(pending_);
    ++generation_;
  }
  pending_.clear();
  run_.clear();
  runCut_ = false;
  pendingHasF_ = false;
}
