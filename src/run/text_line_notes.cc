#include "run/text_line_notes.h"

void TextLineNotes::endScan(BufferedWriter* messages) {
  if (lines_ == 0 || !notes_.take()) return;
  messages->append(" <scan ");
  messages->appendInt(scanNumber_);
  messages->append(" has ");
  messages->appendInt(lines_);
  messages->append(lines_ == 1 ? " text line among its data; it is not a point>"
                               : " text lines among its data; they are not points>");
}

bool TextLineNotes::finishRun(BufferedWriter* messages) {
  // Notes were held back only after kMaxNotesShown were written: the line
  // is open then.
  notes_.writeHidden(" more scan had text lines among its data",
                     " more scans had text lines among their data", messages);
  return notes_.anyShown();
}
