#pragma once

// Tables for spreadsheets (--csv, --tsv): each written scan becomes one
// table, a row of column titles and one row per data line, every field
// separated by one delimiter. Values are the words of the lines scansift
// writes (copied verbatim); titles are the stretches of an "#L" line, inner
// blanks kept ("Two Theta"). CSV follows RFC 4180: a field that holds a
// comma, a double quote, CR or LF is quoted, its quotes doubled. TSV needs no
// quoting: no value or title holds a tab.

#include <string>
#include <string_view>
#include <vector>

#include "io/output_file.h"
#include "output/table_format.h"

class TableText {
 public:
  explicit TableText(TableFormat format) : format_(format) {}

  // The words of `line` as one row, with its line feed; an empty line (or
  // one of blanks) stays an empty line.
  void appendRow(std::string_view line, BufferedWriter* out) const;
  // Every line of `text` (lines ending in line feeds; a last line without
  // one counts too) as rows.
  void appendRows(std::string_view text, BufferedWriter* out) const;
  // The title row.
  void appendTitles(const std::vector<std::string>& titles, BufferedWriter* out) const;

 private:
  void appendField(std::string_view field, BufferedWriter* out) const;

  TableFormat format_;
};

// Appends to *titles the stretches of `text` (an "#L" line after its name):
// runs separated by two or more whitespace bytes or a tab, trimmed.
void appendTitles(std::string_view text, std::vector<std::string>* titles);
