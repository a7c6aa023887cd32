#pragma once

// ColumnSpec: the parsed argument of -w, the columns to write and their order.
// Entries are column numbers (n > 0 counts from the first column, n < 0 from
// the last) or names; a name is matched per scan against the "#L" labels, the
// "#O" motor names and the "#o" mnemonics (see column_selection.h). The special names "#", "@"
// and "=" stand for the scan number, the point number and the motors the scan
// moved.

#include <string>
#include <string_view>
#include <vector>

// Most entries one -w text may produce (ranges count each column).
constexpr int kMaxColumnEntries = 9000;

struct ColumnEntry {
  int number = 0;    // column number, or 0 for a named entry
  std::string name;  // named entry: the text without whitespace, lower case
  std::string text;  // named entry: the text as written, for messages
};

struct ColumnSpec {
  std::vector<ColumnEntry> entries;
  bool guessRequested = false;  // an entry is exactly "="

  bool active() const { return !entries.empty(); }
};

// Why parseColumnSpec() refused a text.
struct ColumnSpecError {
  enum class Kind { None, BadRange, TooManyEntries };
  Kind kind = Kind::None;
  std::string entry;  // the offending entry's text, for BadRange
};

// Replaces *spec by the entries of `text`; an empty text ends the selection.
// On a bad range or too many entries, *spec is unspecified and the error says
// why (the caller ends the run).
ColumnSpecError parseColumnSpec(std::string_view text, ColumnSpec* spec);
