#include "columns/header_tables.h"

#include "columns/column_selection.h"
#include "io/input_stream.h"

namespace {

bool spaceAt(std::string_view text, size_t i) {
  return isSpace(static_cast<unsigned char>(text[i]));
}

size_t skipSpace(std::string_view text, size_t i) {
  while (i < text.size() && spaceAt(text, i)) ++i;
  return i;
}

// End of the name or label that starts at `start`: the first place where this
// byte and the next are both whitespace, or a tab after the start (some
// writers put one tab between names, and a name never holds a tab), or the
// end of the text.
size_t stretchEnd(std::string_view text, size_t start) {
  for (size_t i = start; i < text.size(); ++i) {
    if (!spaceAt(text, i)) continue;
    if (i + 1 < text.size() && spaceAt(text, i + 1)) return i;
    if (text[i] == '\t' && i > start) return i;
  }
  return text.size();
}

void appendWithoutSpace(std::string* out, std::string_view text) {
  for (char c : text) {
    if (!isSpace(static_cast<unsigned char>(c))) out->push_back(c);
  }
}

bool validRow(int row) { return row >= 0 && row < kMotorRowCount; }

}  // namespace

Status tooManyFieldsError() {
  return Status::error("FATAL ERROR: please recompile scansift with larger MAX_NF.\n");
}

bool readMotorRow(std::string_view afterLetter, int* row, int* digits) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (afterLetter.empty() || !isDigit(afterLetter[0])) return false;
  *row = afterLetter[0] - '0';
  *digits = 1;
  if (afterLetter.size() > 1 && isDigit(afterLetter[1])) {
    *row = *row * 10 + (afterLetter[1] - '0');
    *digits = 2;
  }
  return true;
}

std::string& TextSlots::add() {
  if (count_ == static_cast<int>(slots_.size())) slots_.emplace_back();
  std::string& slot = slots_[count_++];
  slot.clear();
  return slot;
}

void MotorNameTable::parse(int row, std::string_view text) {
  if (!validRow(row)) return;
  TextSlots& cells = rows_[row];
  cells.clear();
  size_t p = 0;
  while (p < text.size()) {
    p = skipSpace(text, p);
    size_t end = stretchEnd(text, p);
    appendWithoutSpace(&cells.add(), text.substr(p, end - p));
    p = skipSpace(text, end);
  }
}

int MotorNameTable::cellCount(int row) const { return validRow(row) ? rows_[row].count() : 0; }

std::string_view MotorNameTable::name(int row, int cell) const {
  return validRow(row) ? rows_[row].at(cell) : std::string_view();
}

void MotorPositionTable::parse(int row, std::string_view text) {
  if (!validRow(row)) return;
  TextSlots& cells = rows_[row];
  cells.clear();
  size_t p = skipSpace(text, 0);
  while (p < text.size()) {
    size_t end = p;
    while (end < text.size() && !spaceAt(text, end)) ++end;
    cells.add().assign(text.substr(p, end - p));
    p = skipSpace(text, end);
  }
}

std::string_view MotorPositionTable::position(int row, int cell) const {
  return validRow(row) ? rows_[row].at(cell) : std::string_view();
}

Status LabelList::split(std::string_view line) {
  labels_.clear();
  // Leading whitespace is kept on purpose: SPEC joins labels with two
  // blanks, so a wide gap after "#L " stands for an empty first label.
  size_t p = 3;
  while (p < line.size()) {
    if (labels_.count() == kMaxLineFields) return tooManyFieldsError();
    size_t end = stretchEnd(line, p);
    appendWithoutSpace(&labels_.add(), line.substr(p, end - p));
    p = skipSpace(line, end);
  }
  return Status::ok();
}

Status ValueList::split(std::string_view line) {
  values_.clear();
  size_t p = skipSpace(line, 0);
  while (p < line.size()) {
    if (values_.size() == kMaxLineFields) return tooManyFieldsError();
    size_t end = p;
    while (end < line.size() && !spaceAt(line, end)) ++end;
    values_.push_back(line.substr(p, end - p));
    p = skipSpace(line, end);
  }
  return Status::ok();
}
