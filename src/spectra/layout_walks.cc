#include "spectra/layout_walks.h"

#include "io/format_g.h"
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
  point.out->append("@A ");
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

}  // namespace

void writeSuppressed(const PointOutput& point) {
  // In the "@A" layout nothing at all is left to write of a point without a
  // data part: its line would be empty, which ends the scan.
  if (point.layout == SpectrumLayout::AtLines && point.data.empty()) return;
  point.out->append(point.data);
  point.out->append('\n');
}

void writeWholeText(const PointOutput& point, std::string_view text) {
  BufferedWriter* out = point.out;
  if (point.layout == SpectrumLayout::AtLines) {
    beginAtLine(point);
  } else if (!point.data.empty()) {
    out->append(point.data);
    out->append('\t');
  }
  out->append(text);
  out->append('\n');
}

void writeRegionSpan(const PointOutput& point, std::string_view text, int first, int last) {
  WordCursor words(text);
  size_t start = words.advance(first);
  if (start == std::string_view::npos) {
    writeSuppressed(point);
    return;
  }
  size_t lastStart = last > first ? words.advance(last - first) : start;
  size_t end = lastStart == std::string_view::npos ? text.size() : words.wordEnd(lastStart);
  beginChannels(point);
  point.out->append(text.substr(start, end - start));
  point.out->append('\n');
}

void writeWordWalk(const PointOutput& point, std::string_view text, int first, int step,
                   int64_t bound) {
  WordCursor words(text);
  size_t start = words.advance(first);
  if (start == std::string_view::npos) {
    writeSuppressed(point);
    return;
  }
  bool rows = point.layout == SpectrumLayout::Rows;
  if (!rows) beginChannels(point);
  BufferedWriter* out = point.out;
  for (int64_t channel = first;; channel += step) {
    std::string_view word = text.substr(start, words.wordEnd(start) - start);
    if (rows) {
      beginRow(point, channel, false);
      out->append(word);
      out->append('\n');
    } else {
      if (channel != first) out->append(' ');
      out->append(word);
    }
    if (channel + step > bound) break;
    start = words.advance(step);
    if (start == std::string_view::npos) break;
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
  chunk[used++] = '\n';
  out->append(std::string_view(chunk, used));
}
