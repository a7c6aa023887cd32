#include "columns/header_tables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "text/chars.h"
#include "text/stretches.h"
#include "text/whitespace_mask.h"
#include "text/words.h"

namespace {

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && isSpace(text[i])) ++i;
  return i;
}

// The first byte of a stored name in lower case, NUL for an empty one.
char foldedFirstByte(std::string_view name) { return name.empty() ? '\0' : lowerAscii(name[0]); }

void appendWithoutSpace(std::string* out, std::string_view text) {
  size_t p = 0;
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size() && !isSpace(text[end])) ++end;
    out->append(text.substr(p, end - p));
    p = end;
    while (p < text.size() && isSpace(text[p])) ++p;
  }
}

bool validRow(int row) { return row >= 0 && row < kMotorRowCount; }

// Appends to `cells` the whitespace-separated words of `text`.
void splitWords(std::string_view text, TextSlots* cells) {
  size_t p = skipSpace(text, 0);
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size() && !isSpace(text[end])) ++end;
    cells->add().assign(text.substr(p, end - p));
    p = skipSpace(text, end);
  }
}

}  // namespace

Status tooManyFieldsError() {
  return Status::error("FATAL ERROR: please recompile scansift with larger MAX_NF.\n");
}

std::string& TextSlots::add() {
  if (count_ == static_cast<int>(slots_.size())) slots_.emplace_back();
  std::string& slot = slots_[count_++];
  slot.clear();
  return slot;
}

TextSlots* MotorRows::refill(int row) {
  if (!validRow(row)) return nullptr;
  rowsUsed_ = std::max(rowsUsed_, row + 1);
  rows_[row].clear();
  return &rows_[row];
}

void MotorNameTable::parse(int row, std::string_view text) {
  TextSlots* cells = refill(row);
  if (cells == nullptr) return;
  TextSlots& display = display_[row];
  display.clear();
  std::string& firsts = firstBytes_[row];
  firsts.clear();
  size_t p = 0;
  while (p < text.size()) {
    p = skipSpace(text, p);
    size_t end = stretchEnd(text, p);
    std::string& name = cells->add();
    appendWithoutSpace(&name, text.substr(p, end - p));
    firsts.push_back(foldedFirstByte(name));
    display.add().assign(trimSpace(text.substr(p, end - p)));
    p = skipSpace(text, end);
  }
}

std::string_view MotorNameTable::displayName(int row, int cell) const {
  return row >= 0 && row < kMotorRowCount ? display_[row].at(cell) : std::string_view();
}

void MotorMnemonicTable::parse(int row, std::string_view text) {
  if (TextSlots* cells = refill(row)) splitWords(text, cells);
}

void MotorPositionTable::parse(int row, std::string_view text) {
  if (validRow(row)) rows_[row].assign(text);
}

std::string_view MotorPositionTable::position(int row, int cell) const {
  if (!validRow(row) || cell < 0) return {};
  return wordAt(rows_[row], cell + 1);
}

Status LabelList::split(std::string_view line) {
  line_.assign(line);
  bare_.resize(line.size());  // more than the labels need
  labels_.clear();
  firstBytes_.clear();
  const std::string_view text = line_;
  size_t used = 0;
  // The labels begin at the first byte after "#L" that is no whitespace:
  // writers put one blank there or several ("#L   x  x_rel").
  size_t p = skipSpace(text, std::min<size_t>(3, text.size()));
  while (p < text.size()) {
    if (count() == kMaxLineFields) return tooManyFieldsError();
    // One pass finds the end of the label's stretch (as stretchEnd() does:
    // two whitespace bytes, or a tab after its first byte), its text without
    // the outer whitespace, and its bytes without any.
    Label label{used, 0, p, 0};
    size_t last = p;
    size_t end = p;
    for (; end < text.size(); ++end) {
      char c = text[end];
      if (isSpace(c)) {
        if ((end + 1 < text.size() && isSpace(text[end + 1])) || (c == '\t' && end > p)) break;
        continue;
      }
      if (used == label.bareStart) label.shownStart = end;
      last = end + 1;
      bare_[used++] = c;
    }
    label.bareLength = used - label.bareStart;
    label.shownLength = label.bareLength == 0 ? 0 : last - label.shownStart;
    labels_.push_back(label);
    firstBytes_.push_back(label.bareLength == 0 ? '\0' : lowerAscii(bare_[label.bareStart]));
    p = skipSpace(text, end);
  }
  return Status::ok();
}

void ValueList::grow() {
  blocks_.resize(blockCount_);
  blockCapacity_ = blockCount_;
}

size_t ValueList::Finder::blockOfLongLine(int position) const {
  const WordBlock* next = std::lower_bound(blocks_, blocks_ + blockCount_, position,
                                           [](const WordBlock& b, int p) { return b.before < p; });
  return static_cast<size_t>(next - blocks_) - 1;
}
