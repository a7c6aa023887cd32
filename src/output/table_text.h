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

#include "io/buffered_writer.h"
#include "io/capped_notes.h"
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
  // Adds `n` empty fields to the row, after what was fed.
  void emptyFields(size_t n, BufferedWriter* out);
  // Empty lines fed from now on make no row (the -PR layout closes each
  // point with one, which in a table would read as the end of the table).
  void dropEmptyLines() { dropEmptyLines_ = true; }
  // Until the next call, every row fed gets `n` empty fields after its
  // first `after` fields (or at its end when it has no more); n = 0 stops
  // that. For the row layout, whose rows all repeat one data part.
  void padEveryRow(size_t after, size_t n) {
    padAfter_ = after;
    padCount_ = n;
  }

 private:
  void endField(BufferedWriter* out);
  // Ends the field and the row: its padding (padEveryRow()), a line feed.
  void endRow(BufferedWriter* out);
  void writePad(BufferedWriter* out);

  const class TableText& table_;
  std::string field_;         // the field read so far
  bool rowHasField_ = false;  // a field of this row was written
  bool lineOpen_ = false;     // bytes came since the last line feed
  bool dropEmptyLines_ = false;
  size_t fieldsInRow_ = 0;  // fields of this row written, padding included
  size_t padAfter_ = 0;     // padEveryRow()
  size_t padCount_ = 0;
};

// Keeps the channel values of table rows under their titles: the data part
// of a row (the words before its spectrum columns) is fitted to the number of
// data titles of its scan ("#L" labels, or the -w columns).
class RowFit {
 public:
  // A data part narrower than `titles` words: returns the number of empty
  // fields to add after it. A wider one: *keep is set to the length of its
  // first `titles` words (the rest is left out) and the note
  //   " <point 3 of scan 1 has 3 data values for 2 titles; the last 1 left out>"
  // is written on `messages` (at most CappedNotes::kMaxShown of a run; later ones
  // are counted for finishRun()). Otherwise 0 with *keep = data.size().
  size_t fit(std::string_view data, size_t titles, int scan, int point, BufferedWriter* messages,
             size_t* keep);

  // The end of the run: "\n(N more rows had more data values than titles;
  // not shown)" when notes were held back. True when a note line is left
  // open.
  bool finishRun(BufferedWriter* messages);

 private:
  CappedNotes notes_;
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
