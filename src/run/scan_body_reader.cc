#include "run/scan_body_reader.h"

#include <climits>
#include <cstring>

#include "format/line_rules.h"
#include "text/chars.h"
#include "text/line_runs.h"
#include "text/words.h"

namespace {

// The length of the first line of `text`, its line feed included, when it is
// a whole data line that a run may take; 0 otherwise. Inlined into the run
// loops: the hot path of plain scans. With kDataLinesOnly, a text line (no data line) is left to
// the line-by-line reading too.
template <bool kDataLinesOnly = false>
[[gnu::always_inline]] inline size_t plainLineLength(std::string_view text) {
  if (text.empty() || text[0] == '#' || text[0] == '@' || text[0] == '\n' || text[0] == '\r') {
    return 0;
  }
  // An indented line whose first word begins with '#' may end the scan
  // ("#S" and a number): it is looked at on its own.
  if (isSpace(text[0])) {
    size_t i = 1;
    while (i < text.size() && text[i] != '\n' && isSpace(text[i])) ++i;
    if (i == text.size() || text[i] == '#') return 0;
  }
  const void* nl = std::memchr(text.data(), '\n', text.size());
  if (nl == nullptr) return 0;
  size_t lineLength = static_cast<const char*>(nl) - text.data();
  // A CR to remove, or a line after it that may begin a spectrum (or is not
  // in the buffer yet), leaves this line to the line-by-line reading.
  if (text[lineLength - 1] == '\r' || lineLength + 1 == text.size() ||
      text[lineLength + 1] == '@') {
    return 0;
  }
  if constexpr (kDataLinesOnly) {
    if (!isDataLine(text.substr(0, lineLength))) return 0;
  }
  return lineLength + 1;
}

// Kept out of line: the plain split spends most of its time in this loop.
template <bool kDataLinesOnly>
[[gnu::noinline]] size_t runLength(std::string_view text, int* lines) {
  size_t length = 0;
  int count = 0;
  while (size_t line = plainLineLength<kDataLinesOnly>(text.substr(length))) {
    length += line;
    ++count;
  }
  *lines = count;
  return length;
}

// The lines a run takes without a look of their own (lineRun(), by 64-byte
// blocks): those plainLineLength() takes whose first byte is no blank, so
// that an indented line, which may end the scan, is looked at on its own.
constexpr LineRunRule plainRunRule() {
  LineRunRule rule;
  for (int c = 0; c < 256; ++c) {
    const char b = static_cast<char>(c);
    rule.opens[c] = !(b == '#' || b == '@' || isSpace(b));  // isSpace: line ends too
  }
  rule.refusedBefore = '@';
  return rule;
}
constexpr LineRunRule kPlainRunRule = plainRunRule();

}  // namespace

size_t plainDataRunLength(std::string_view text, int* lines) {
  // Runs by blocks, each continued by an indented data line if one follows.
  size_t length = 0;
  size_t count = 0;
  for (;;) {
    size_t runLines;
    length += lineRun(text.data() + length, text.size() - length, kPlainRunRule, &runLines);
    count += runLines;
    const size_t line = plainLineLength(text.substr(length));
    if (line == 0) break;
    length += line;
    ++count;
  }
  *lines = count < INT_MAX ? static_cast<int>(count) : INT_MAX;
  return length;
}

ScanBodyReader::ScanBodyReader(InputStream* input, const SpectrumOptions& spectra,
                               BufferedWriter* messages)
    : input_(*input), options_(spectra), messages_(*messages), spectra_(spectra) {
  if (spectra.writesEveryBlockInPlace()) {
    spectra_.setInPlaceWriter([this](std::string_view prefix, SpectrumText* text) {
      if (sink_ != nullptr) sink_->spectrumBlock(prefix, text);
    });
  }
}

Status ScanBodyReader::read(int scanNumber, ScanSink* sink) {
  sink_ = sink;
  Status s = readBody(scanNumber, sink);
  sink_ = nullptr;
  return s;
}

Status ScanBodyReader::readBody(int scanNumber, ScanSink* sink) {
  scanNumber_ = scanNumber;
  points_ = 0;
  pendingLineBefore_.clear();
  spectra_.resetScanSpectra();
  const ScanSink::PlainRuns runs = sink->plainRuns();
  for (;;) {
    // A comment line begins no run (the usual next line, where a run ended).
    if (runs != ScanSink::PlainRuns::None && input_.peekBufferedChar() != '#') {
      Status s = takePlainRuns(runs, sink);
      if (!s.isOk()) return s;
    }
    std::string_view line;
    if (!nextBodyLine(&line)) break;
    Status s = line[0] == '#'     ? readCommentLine(line, sink)
               : isDataLine(line) ? readDataLine(line, sink)
                                  : readTextLine(line, sink);
    if (!s.isOk()) return s;
  }
  // Spectrum-first order: the blocks after the last data line, or those of a
  // scan without data lines. Only the latter are written (Point).
  const bool pending = spectra_.hasPendingSpectrum();
  Status s = Status::ok();
  if (pending) {
    Point point;
    point.number = points_;
    if (points_ == 0) point.lineBefore = pendingLineBefore_;
    point.spectrum = &spectra_.text();
    point.blocks = spectra_.blocks();
    point.spectrumFirst = true;
    s = sink->point(point);
  }
  spectra_.finishScan(/*pendingWritten=*/pending && points_ == 0, scanNumber_, &messages_);
  return s;
}

[[gnu::always_inline]] inline bool ScanBodyReader::nextBodyLine(std::string_view* line) {
  if (!input_.peekLine(line)) return false;
  *line = withoutFinalCr(*line);
  if (line->empty()) {
    input_.consumeLine();
    return false;
  }
  if (endsScanBody(*line)) return false;
  input_.consumeLine();
  return true;
}

Status ScanBodyReader::takePlainRuns(ScanSink::PlainRuns mode, ScanSink* sink) {
  for (;;) {
    std::string_view text = input_.available();
    size_t used = 0;
    if (mode != ScanSink::PlainRuns::ByLine) {
      Status s = takePlainRun(text, mode, sink, &used);
      if (!s.isOk() || used == 0) return s;
    } else {
      while (size_t length = plainLineLength<true>(text.substr(used))) {
        countPoint();
        Status s = sink->plainRun({text.substr(used, length), 1, points_});
        if (!s.isOk()) return s;
        used += length;
      }
      if (used == 0) return Status::ok();
    }
    input_.advance(used);
  }
}

Status ScanBodyReader::takePlainRun(std::string_view text, ScanSink::PlainRuns mode, ScanSink* sink,
                                    size_t* used) {
  int lines;
  *used = mode == ScanSink::PlainRuns::Whole ? plainDataRunLength(text, &lines)
                                             : runLength<true>(text, &lines);
  if (*used == 0) return Status::ok();
  points_ = lines < INT_MAX - points_ ? points_ + lines : INT_MAX;
  return sink->plainRun({text.substr(0, *used), lines, points_});
}

namespace {

// The next byte of `input`, with `*line` (a view into its buffer) copied to
// `*copy` first when looking would read more and so move the buffer.
int peekKeepingLine(InputStream* input, std::string_view* line, std::string* copy) {
  int next = input->peekBufferedChar();
  if (next != -1) return next;
  copy->assign(*line);
  *line = *copy;
  return input->peekChar();
}

// Keeps `*line` in `*copy` (unless it is there already) before the input is
// read on.
void keepLine(std::string_view* line, std::string* copy) {
  if (line->data() == copy->data()) return;
  copy->assign(*line);
  *line = *copy;
}

}  // namespace

Status ScanBodyReader::readCommentLine(std::string_view line, ScanSink* sink) {
  // One status, returned from every path (no copies on the hot path).
  Status s = sink->commentLine(line);
  if (!s.isOk()) return s;
  spectra_.noteCommentLine(line);
  if (peekKeepingLine(&input_, &line, &lineCopy_) != '@') return s;
  return readBlocksAfter(line, sink);
}

Status ScanBodyReader::readTextLine(std::string_view line, ScanSink* sink) {
  Status s = sink->textLine(line);
  if (!s.isOk()) return s;
  if (peekKeepingLine(&input_, &line, &lineCopy_) != '@') return s;
  return readBlocksAfter(line, sink);
}

Status ScanBodyReader::readBlocksAfter(std::string_view line, ScanSink* sink) {
  Status s = Status::ok();
  keepLine(&line, &lineCopy_);
  // A block before the scan's first data line makes it spectrum-first.
  if (spectra_.spectrumFirst() || points_ == 0) {
    collectBlocks(line);
  } else if (spectra_.readPointSpectrum(&input_, scanNumber_, points_, &messages_)) {
    Point point;
    point.number = points_;
    point.lineBefore = line;
    point.spectrum = &spectra_.text();
    point.blocks = spectra_.blocks();
    s = sink->point(point);
  }
  return s;
}

void ScanBodyReader::collectBlocks(std::string_view line) {
  if (spectra_.collectPendingBlocks(&input_) && points_ == 0) pendingLineBefore_.assign(line);
}

Status ScanBodyReader::readDataLine(std::string_view line, ScanSink* sink) {
  countPoint();
  Point point;
  point.number = points_;
  point.hasDataLine = true;
  if (spectra_.spectrumFirst()) {
    point.spectrumFirst = true;
    point.dataLine = line;
    if (spectra_.takePendingSpectrum(scanNumber_, points_, &messages_)) {
      point.spectrum = &spectra_.text();
      point.blocks = spectra_.blocks();
    }
    Status s = sink->point(point);
    // The blocks after this line belong to the next point.
    if (s.isOk() && input_.peekChar() == '@') collectBlocks({});
    return s;
  }
  if (!options_.writeSpectra || options_.writesEveryBlockInPlace()) {
    // No block is taken: the point goes out before the input is read on,
    // so that a live input waits only once it is written (and blocks
    // written in place follow their data line). Without a spectrum file
    // prefix, only a line beginning with '@' can follow as a spectrum.
    point.dataLine = line;
    Status s = sink->point(point);
    if (s.isOk() && (options_.mcaFilePrefix || input_.peekChar() == '@')) {
      (void)spectra_.readPointSpectrum(&input_, scanNumber_, points_, &messages_);
    }
    return s;
  }
  // The data part waits for the block that follows: reading it may move
  // the input buffer.
  keepLine(&line, &lineCopy_);
  point.dataLine = line;
  if (spectra_.readPointSpectrum(&input_, scanNumber_, points_, &messages_)) {
    point.spectrum = &spectra_.text();
    point.blocks = spectra_.blocks();
  }
  return sink->point(point);
}
