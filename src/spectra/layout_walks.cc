#include "spectra/layout_walks.h"

#include <cstring>

#include "io/format_g.h"
#include "text/decimal.h"
#include "text/word_cursor.h"

namespace {

// The "@A " that starts a spectrum line, on a line of its own after D. A
// spectrum without a data part (a block after a comment line) gets no empty
// line before it: in a spec file an empty line ends the scan.
void beginAtLine(const PointOutput& point) {
  if (!point.data.empty()) {
    point.out->append(point.data);
    point.out->append('\n');
  }
  point.out->append(point.atPrefix);
  point.out->append(' ');
}

// The start of a column or "@A" line: D TAB, or D LF "@A ".
void beginChannels(const PointOutput& point) {
  if (point.layout == SpectrumLayout::AtLines) {
    beginAtLine(point);
    return;
  }
  point.out->append(point.data);
  point.out->append('\t');
}

// D TAB channel-column TAB of one row. Without angles, `extraTab` puts one
// more TAB before the channel number.
void beginRow(const PointOutput& point, int64_t channel, bool extraTab) {
  BufferedWriter* out = point.out;
  out->append(point.data);
  out->append('\t');
  if (point.useAngles) {
    out->appendG((static_cast<double>(channel) - point.beamChannel) / point.channelsPerDegree);
  } else {
    if (extraTab) out->append('\t');
    out->appendInt(channel);
  }
  out->append('\t');
}

// The line feed that ends a point's line, unless more devices follow.
void endLine(const PointOutput& point) {
  if (point.endsLine) point.out->append('\n');
}

}  // namespace

void writeSuppressed(const PointOutput& point) {
  // In the "@A" layout nothing at all is left to write of a point without a
  // data part: its line would be empty, which ends the scan.
  if (point.layout == SpectrumLayout::AtLines && point.data.empty()) return;
  point.out->append(point.data);
  endLine(point);
}

void writeWholeText(const PointOutput& point, SpectrumText* text) {
  BufferedWriter* out = point.out;
  if (point.layout == SpectrumLayout::AtLines) {
    beginAtLine(point);
  } else if (!point.data.empty() || point.afterChannels) {
    out->append(point.data);
    out->append('\t');
  }
  text->writeAssembled(out);
  endLine(point);
}

void writeRegionSpan(const PointOutput& point, SpectrumText* text, int first, int last) {
  // The word masks are made only as far as word `last` (and found from their
  // word counts, not stepped through).
  size_t start, end;
  if (text->findWordSpan(first, last, &start, &end) == nullptr) {
    writeSuppressed(point);
    return;
  }
  beginChannels(point);
  text->writeSpan(start, end, point.out);
  endLine(point);
}

namespace {

// Adds one to the decimal number (digits only) in (*text)[from, to); false
// when it grew by a digit (inserted at `from`).
inline bool stepDecimal(std::string* text, size_t from, size_t to) {
  char& last = (*text)[to - 1];
  if (last != '9') {
    ++last;
    return true;
  }
  size_t i = to;
  while (i > from && (*text)[i - 1] == '9') (*text)[--i] = '0';
  if (i > from) {
    ++(*text)[i - 1];
    return true;
  }
  text->insert(from, 1, '1');
  return false;
}

// Copies a word of n bytes with one 16-byte move when it is that short and
// the move reads no further than `readEnd`. Writes up to 15 bytes past
// to + n; returns to + n.
inline char* copyWord(char* to, const char* from, size_t n, const char* readEnd) {
  if (n <= 16 && readEnd - from >= 16) {
    std::memcpy(to, from, 16);
  } else {
    std::memcpy(to, from, n);
  }
  return to + n;
}

// Copies the row head of `length` bytes from `head` (readable for 128 bytes)
// in fixed 16-byte moves while it is at most 128 bytes long: no call, so a
// loop around it keeps its registers; longer heads go through memcpy. Writes
// up to 128 bytes; returns to + length.
inline char* copyHead(char* to, const char* head, size_t length) {
  if (length <= 64) {
    std::memcpy(to, head, 64);
  } else if (length <= 128) {
    std::memcpy(to, head, 128);
  } else {
    std::memcpy(to, head, length);
  }
  return to + length;
}

// The rows of a walk without angles, D TAB c TAB word LF for channels c =
// first, first + step, ... from the word at `start`. Rows are most of the
// output there is (one per channel, some 40 times the input), so this is a
// bare row writer: the head "D TAB c TAB" is kept in *head, padded for
// copyHead(), with its channel number stepped in place, and a row is written
// straight into the output buffer, the word in one 16-byte move. The cursor
// and the head's extent are locals, which the writes cannot change.
void writeWordRows(const PointOutput& point, std::string_view raw, WordCursor words, size_t start,
                   int64_t first, int step, int64_t bound, std::string* head) {
  constexpr size_t kHeadPadding = 128;
  BufferedWriter* out = point.out;
  head->assign(point.data);
  head->push_back('\t');
  const size_t digits = head->size();
  appendDecimal(head, first);
  head->push_back('\t');
  size_t headLength = head->size();
  head->resize(headLength + kHeadPadding);
  const char* text = raw.data();
  const char* textEnd = text + raw.size();
  const char* headText = head->data();
  // Room for the head and its moves, a word of up to 16 bytes (and its move)
  // and the line feed, with the digits the head may grow by.
  const bool rowsFit = headLength + kHeadPadding + 64 <= out->capacity();
  size_t end = words.wordEnd(start);
  for (int64_t channel = first;; channel += step) {
    size_t length = end - start;
    if (rowsFit && length <= 16) {
      char* at = out->room(headLength + kHeadPadding + 17);
      at = copyHead(at, headText, headLength);
      at = copyWord(at, text + start, length, textEnd);
      *at++ = '\n';
      out->commit(at);
    } else {
      out->append(std::string_view(headText, headLength));
      out->append(std::string_view(text + start, length));
      out->append('\n');
    }
    if (channel + step > bound) break;
    if (step == 1) {
      start = words.nextWord(&end);
      if (start == WordCursor::npos) break;
      if (!stepDecimal(head, digits, headLength - 1)) ++headLength;
    } else {
      start = words.advance(step);
      if (start == WordCursor::npos) break;
      end = words.wordEnd(start);
      head->resize(digits);
      appendDecimal(head, channel + step);
      head->push_back('\t');
      headLength = head->size();
      head->resize(headLength + kHeadPadding);
    }
    headText = head->data();
  }
  out->append('\n');
}

// The words of a walk in the column and "@A" layouts, one blank apart,
// written straight into the output buffer, each in one 16-byte move; the
// output is never longer than the raw text.
void writeWordColumns(BufferedWriter* out, std::string_view raw, WordCursor words, size_t start,
                      int64_t first, int step, int64_t bound) {
  const char* text = raw.data();
  const char* textEnd = text + raw.size();
  const size_t room = raw.size() + SpectrumText::kCopySlack;
  if (room > out->capacity()) {
    for (int64_t channel = first;; channel += step) {
      if (channel != first) out->append(' ');
      out->append(std::string_view(text + start, words.wordEnd(start) - start));
      if (channel + step > bound) break;
      start = words.advance(step);
      if (start == WordCursor::npos) break;
    }
    return;
  }
  char* at = out->room(room);
  for (int64_t channel = first;; channel += step) {
    at = copyWord(at, text + start, words.wordEnd(start) - start, textEnd);
    if (channel + step > bound) break;
    start = words.advance(step);
    if (start == WordCursor::npos) break;
    *at++ = ' ';
  }
  out->commit(at);
}

}  // namespace

void writeWordWalk(const PointOutput& point, SpectrumText* text, int first, int step,
                   int64_t bound) {
  const std::string_view raw = text->raw();
  WordCursor words(text->wordMasks(), maskChunks(raw.size()));
  size_t start = words.advance(first);
  if (start == WordCursor::npos) {
    writeSuppressed(point);
    return;
  }
  if (point.layout != SpectrumLayout::Rows) {
    beginChannels(point);
    writeWordColumns(point.out, raw, words, start, first, step, bound);
    endLine(point);
    return;
  }
  if (!point.useAngles) {
    writeWordRows(point, raw, words, start, first, step, bound, point.scratch);
    return;
  }
  BufferedWriter* out = point.out;
  for (int64_t channel = first;; channel += step) {
    beginRow(point, channel, false);
    out->append(raw.substr(start, words.wordEnd(start) - start));
    out->append('\n');
    if (channel + step > bound) break;
    start = words.advance(step);
    if (start == WordCursor::npos) break;
  }
  out->append('\n');
}

void writeSmoothedWalk(const PointOutput& point, const ChannelValues& values, int64_t first,
                       int64_t last, int step) {
  BufferedWriter* out = point.out;
  if (point.layout == SpectrumLayout::Rows) {
    for (int64_t i = first; i <= last; i += step) {
      beginRow(point, i + 1, true);
      out->appendG(values.smoothed(i));
      out->append('\n');
    }
    out->append('\n');
    return;
  }
  beginChannels(point);
  // The values are formatted into a local chunk that is appended whole: one
  // append per few hundred values instead of one per value. Averages of
  // whole sums are formatted from the sum and count (no division where they
  // have few decimals).
  const bool wholeSums = values.averagesOfWholeSums();
  char chunk[4096];
  size_t used = 0;
  for (int64_t i = first; i <= last; i += step) {
    if (sizeof chunk - used < kFormatGCapacity + 1) {
      out->append(std::string_view(chunk, used));
      used = 0;
    }
    if (i != 0) chunk[used++] = ' ';
    if (wholeSums) {
      int64_t sum, count;
      values.window(i, &sum, &count);
      used += formatRatioG(sum, count, chunk + used);
    } else {
      used += formatG(values.smoothed(i), chunk + used);
    }
  }
  if (point.endsLine) chunk[used++] = '\n';
  out->append(std::string_view(chunk, used));
}
