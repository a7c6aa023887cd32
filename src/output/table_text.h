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

// appendRows() for text that comes in pieces: feed() the pieces, then
// finish() where appendRows() would have ended its text. Holds only the field
// being read (for the CSV quoting), never a whole row.
class TableRowStream {
 public:
  // `table` must outlive this object.
  explicit TableRowStream(const class TableText& table) : table_(table) {}
  void feed(std::string_view text, BufferedWriter* out);
  // Ends a row left open (a last line without its line feed).
  void finish(BufferedWriter* out);

 private:
  void endField(BufferedWriter* out);

  const class TableText& table_;
  std::string field_;         // the field read so far
  bool rowHasField_ = false;  // a field of this row was written
  bool lineOpen_ = false;     // bytes came since the last line feed
};

class TableText {
 public:
  explicit TableText(TableFormat format) : format_(format) {}

  // The words of `line` as one row, with its line feed; an empty line (or
  // one of blanks) stays an empty line.
  void appendRow(std::string_view line, BufferedWriter* out) const;
  // Every line of `text` (lines ending in line feeds; a last line without
  // one counts too) as rows.
  void appendRows(std::string_view text, BufferedWriter* out) const;
  // The title row; without `endLine` the line is left open for more
  // titles, each after delimiter().
  void appendTitles(const std::vector<std::string>& titles, BufferedWriter* out,
                    bool endLine = true) const;
  char delimiter() const { return format_ == TableFormat::Csv ? ',' : '\t'; }

 private:
  friend class TableRowStream;
  void appendField(std::string_view field, BufferedWriter* out) const;

  TableFormat format_;
};

// Appends to *titles the stretches of `text` (an "#L" line after its name):
// runs separated by two or more whitespace bytes or a tab, trimmed.
void appendTitles(std::string_view text, std::vector<std::string>* titles);
