#include "run/text_line_notes.h"

void TextLineNotes::endScan(BufferedWriter* messages) {
  if (lines_ == 0) return;
  if (shown_ == kMaxNotesShown) {
    ++hidden_;
    return;
  }
  ++shown_;
  messages->append(" <scan ");
  messages->appendInt(scanNumber_);
  messages->append(" has ");
  messages->appendInt(lines_);
  messages->append(lines_ == 1 ? " text line among its data; it is not a point>"
                               : " text lines among its data; they are not points>");
  lineOpen_ = true;
}

void TextLineNotes::finishRun(bool lineEndFollows, BufferedWriter* messages) {
  if (hidden_ > 0) {
    messages->append("\n(");
    messages->appendInt(hidden_);
    messages->append(hidden_ == 1 ? " more scan had text lines among its data; not shown)"
                                  : " more scans had text lines among their data; not shown)");
    lineOpen_ = true;
  }
  if (lineOpen_ && !lineEndFollows) messages->append('\n');
  lineOpen_ = false;
}
