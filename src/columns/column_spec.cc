#include "columns/column_spec.h"

#include <cstdint>

#include "text/chars.h"
#include "text/number_scan.h"

namespace {

// Reads a list number (scanListInt()) from the whole of `text`: true only when a number is there
// and nothing follows it.
bool readWholeNumber(std::string_view text, int* value) {
  return scanListInt(&text, value) && text.empty();
}

// Reads two list numbers joined by a colon from the whole of `text`; whitespace may precede either
// number, but nothing may stand between the first number and the colon or
// after the second number.
bool readRange(std::string_view text, int* from, int* to) {
  if (!scanListInt(&text, from) || !text.starts_with(':')) return false;
  text.remove_prefix(1);
  return readWholeNumber(text, to);
}

// The name of a named entry: no whitespace, A..Z in lower case.
std::string entryName(std::string_view text) {
  std::string name;
  for (char c : text) {
    if (!isSpace(c)) name.push_back(lowerAscii(c));
  }
  return name;
}

class EntryAdder {
 public:
  explicit EntryAdder(ColumnSpec* spec) : spec_(spec) {}

  // Column 0 names no column and adds nothing.
  bool addNumber(int number) {
    if (number == 0) return true;
    return add(ColumnEntry{number, {}, {}});
  }
  bool add(ColumnEntry entry) {
    if (spec_->entries.size() >= static_cast<size_t>(kMaxColumnEntries)) return false;
    spec_->entries.push_back(std::move(entry));
    return true;
  }

 private:
  ColumnSpec* spec_;
};

ColumnSpecError tooMany() { return {ColumnSpecError::Kind::TooManyEntries, {}}; }

}  // namespace

ColumnSpecError parseColumnSpec(std::string_view text, ColumnSpec* spec) {
  spec->entries.clear();
  spec->guessRequested = false;
  EntryAdder adder(spec);
  size_t start = 0;
  // A trailing comma leaves nothing to read; empty entries add nothing.
  while (start < text.size()) {
    size_t comma = text.find(',', start);
    if (comma == std::string_view::npos) comma = text.size();
    std::string_view entry = text.substr(start, comma - start);
    start = comma + 1;
    if (entry.empty()) continue;

    int from = 0;
    int to = 0;
    if (entry.find(':') != std::string_view::npos) {
      if (!readRange(entry, &from, &to)) {
        return {ColumnSpecError::Kind::BadRange, std::string(entry)};
      }
      // A reversed range adds nothing. Counting in 64 bits keeps the end of
      // the int range reachable.
      for (int64_t n = from; n <= to; ++n) {
        if (!adder.addNumber(static_cast<int>(n))) return tooMany();
      }
    } else if (readWholeNumber(entry, &from)) {
      if (!adder.addNumber(from)) return tooMany();
    } else {
      if (entry == "=") spec->guessRequested = true;
      if (!adder.add(ColumnEntry{0, entryName(entry), std::string(entry)})) return tooMany();
    }
  }
  return {};
}
