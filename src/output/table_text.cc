/*
 * Turns blank-separated text into delimited table rows. TableText does this for text held whole,
 * while TableRowStream takes it in pieces and keeps its place in the row between calls; both write
 * their words through appendField(), so quoting is the same. RowFit works before that step: it
 * measures a data part against the titles and tells the caller how many empty fields to add or
 * where to cut.
 */
#include "output/table_text.h"

#include "text/chars.h"
#include "text/stretches.h"

void TableText::appendField(std::string_view field, BufferedWriter* out) const {
  if (format_ != TableFormat::Csv || field.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(field);
    return;
  }
  // The field a"b comes out as "a""b".
  out->append('"');
  for (char c : field) {
    if (c == '"') out->append('"');
    out->append(c);
  }
  out->append('"');
}

void TableText::appendRow(std::string_view line, BufferedWriter* out) const {
  const char delimiter = format_ == TableFormat::Csv ? ',' : '\t';
  bool first = true;
  size_t i = 0;
  for (;;) {
    while (i < line.size() && isSpace(line[i])) ++i;
    // Leaving before the delimiter is written keeps trailing blanks from adding an empty last
    // field.
    if (i == line.size()) break;
    size_t end = i;
    while (end < line.size() && !isSpace(line[end])) ++end;
    if (!first) out->append(delimiter);
    appendField(line.substr(i, end - i), out);
    first = false;
    i = end;
  }
  out->append('\n');
}

void TableText::appendRows(std::string_view text, BufferedWriter* out) const {
  while (!text.empty()) {
    size_t nl = text.find('\n');
    appendRow(text.substr(0, nl), out);
    if (nl == std::string_view::npos) break;
    // A final line feed leaves the text empty here, so no extra row follows it.
    text.remove_prefix(nl + 1);
  }
}

void TableText::appendTitles(const std::vector<std::string>& titles, BufferedWriter* out,
                             bool endLine) const {
  for (size_t i = 0; i < titles.size(); ++i) {
    if (i > 0) out->append(delimiter());
    appendField(titles[i], out);
  }
  if (endLine) out->append('\n');
}

void appendTitles(std::string_view text, std::vector<std::string>* titles) {
  size_t p = 0;
  while (p < text.size() && isSpace(text[p])) ++p;
  while (p < text.size()) {
    size_t end = stretchEnd(text, p);
    titles->emplace_back(trimSpace(text.substr(p, end - p)));
    p = end;
    while (p < text.size() && isSpace(text[p])) ++p;
  }
}

void TableRowStream::writePad(BufferedWriter* out) {
  for (size_t i = 0; i < padCount_; ++i) {
    if (rowHasField_) out->append(table_.delimiter());
    rowHasField_ = true;
  }
  fieldsInRow_ += padCount_;
}

void TableRowStream::endField(BufferedWriter* out) {
  // Each whitespace byte calls this, so a run of blanks must not make empty fields.
  if (field_.empty()) return;
  // The padding waits for the field that follows it: with 2 empty fields after the first 2, "a b
  // c" gives a,b,,,c in CSV. writePad() moves fieldsInRow_ past padAfter_, so a row is not padded
  // twice.
  if (padCount_ > 0 && fieldsInRow_ == padAfter_) writePad(out);
  if (rowHasField_) out->append(table_.delimiter());
  table_.appendField(field_, out);
  field_.clear();
  rowHasField_ = true;
  ++fieldsInRow_;
}

void TableRowStream::feed(std::string_view text, BufferedWriter* out) {
  size_t i = 0;
  while (i < text.size()) {
    const char c = text[i];
    if (c == '\n') {
      if (!lineOpen_ && dropEmptyLines_) {
        ++i;
        continue;
      }
      endRow(out);
      ++i;
      continue;
    }
    lineOpen_ = true;
    if (isSpace(c)) {
      endField(out);
      ++i;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && !isSpace(text[end])) ++end;
    // The word may go on in the next piece, so it is only collected here; "12" and then "34 " make
    // the one field 1234.
    field_.append(text.substr(i, end - i));
    i = end;
  }
}

void TableRowStream::endRow(BufferedWriter* out) {
  // The last field has to be written and counted first, since it may be the one that brings the
  // row to padAfter_.
  endField(out);
  // An empty line gets no padding: it is no row.
  if (padCount_ > 0 && fieldsInRow_ == padAfter_ && lineOpen_) writePad(out);
  out->append('\n');
  rowHasField_ = lineOpen_ = false;
  fieldsInRow_ = 0;
}

void TableRowStream::finish(BufferedWriter* out) {
  if (lineOpen_) endRow(out);
}

void TableRowStream::emptyFields(size_t n, BufferedWriter* out) {
  endField(out);
  for (size_t i = 0; i < n; ++i) {
    if (rowHasField_) out->append(table_.delimiter());
    // An open line makes finish() end a row that holds nothing but empty fields.
    rowHasField_ = lineOpen_ = true;
  }
  fieldsInRow_ += n;
}

size_t RowFit::fit(std::string_view data, size_t titles, int scan, int point,
                   BufferedWriter* messages, size_t* keep) {
  *keep = data.size();
  size_t words = 0;
  size_t i = 0;
  while (i < data.size()) {
    while (i < data.size() && isSpace(data[i])) ++i;
    if (i == data.size()) break;
    // For "1 2 3" and 2 titles this is met at offset 4; stepping back over the blank sets *keep to
    // 3. Counting goes on, because the note gives the total.
    if (words == titles) {
      // The first word past the titles: the data part ends before it.
      size_t end = i;
      while (end > 0 && isSpace(data[end - 1])) --end;
      *keep = end;
    }
    ++words;
    while (i < data.size() && !isSpace(data[i])) ++i;
  }
  if (words <= titles) {
    return titles - words;
  }
  // *keep is already set, so the row is cut even when its note is held back.
  if (!notes_.take()) return 0;
  messages->append(" <point ");
  messages->appendInt(point);
  messages->append(" of scan ");
  messages->appendInt(scan);
  messages->append(" has ");
  messages->appendInt(static_cast<long long>(words));
  messages->append(" data values for ");
  messages->appendInt(static_cast<long long>(titles));
  messages->append(titles == 1 ? " title; the last " : " titles; the last ");
  messages->appendInt(static_cast<long long>(words - titles));
  messages->append(" left out>");
  return 0;
}

bool RowFit::finishRun(BufferedWriter* messages) {
  notes_.writeHidden(" more row had more data values than titles",
                     " more rows had more data values than titles", messages);
  return notes_.anyShown();
}
