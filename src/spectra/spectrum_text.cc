#include "spectra/spectrum_text.h"

#include <algorithm>

#include "text/chars.h"
#include "text/whitespace_mask.h"
#include "text/word_cursor.h"

namespace {

constexpr size_t npos = std::string_view::npos;

}  // namespace

void SpectrumText::clear() {
  raw_ = {};
  origin_ = BlockOrigin::SpecFile;
  owned_ = true;
  breaks_.clear();
  changed();
}

bool SpectrumText::viewBlock(std::string_view raw, BlockOrigin origin, size_t* length) {
  breaks_.clear();
  size_t end = kernels_->findBlockEnd(raw.data(), raw.size(), &breaks_);
  if (end == npos) {
    clear();
    return false;
  }
  raw_ = raw.substr(0, end);
  origin_ = origin;
  owned_ = false;
  changed();
  *length = end;
  return true;
}

bool SpectrumText::measureBlock(std::string_view raw, size_t* length) {
  measured_.clear();
  size_t end = kernels_->findBlockEnd(raw.data(), raw.size(), &measured_);
  if (end == npos) return false;
  *length = end;
  return true;
}

void SpectrumText::keep() {
  if (owned_) return;
  copy_.assign(raw_);
  raw_ = copy_;
  owned_ = true;
}

void SpectrumText::startLines(BlockOrigin origin) {
  clear();
  copy_.clear();
  origin_ = origin;
}

void SpectrumText::appendLine(std::string_view line) {
  if (!owned_) keep();
  if (raw_.data() != nullptr) {
    // Not the first line: the line feed of the one before goes in.
    breaks_.push_back(copy_.size());
    copy_.push_back('\n');
  }
  copy_.append(line);
  raw_ = copy_;  // never null from here on: the next line is not the first
  changed();
}

bool SpectrumText::lastLineContinues() const {
  return lineContinues(raw_.substr(lineStart(pieceCount() - 1)));
}

std::string_view SpectrumText::piece(size_t i) const {
  size_t b = lineStart(i);
  size_t e = lineEnd(i);
  if (e > b && raw_[e - 1] == '\r') --e;
  while (b < e && isSpace(raw_[b])) ++b;
  if (e > b && raw_[e - 1] == '\\') {
    --e;
  } else {
    while (e > b && isSpace(raw_[e - 1])) --e;
  }
  return raw_.substr(b, e - b);
}

size_t SpectrumText::removedBackslash(size_t i) const {
  size_t b = lineStart(i);
  size_t e = lineEnd(i);
  if (e > b && raw_[e - 1] == '\r') --e;
  return e > b && raw_[e - 1] == '\\' ? e - 1 : npos;
}

std::string_view SpectrumText::assembled() {
  if (assembledValid_) return assembled_;
  assembled_.clear();
  const size_t pieces = pieceCount();
  for (size_t i = 0; i < pieces; ++i) {
    std::string_view p = piece(i);
    bool separator = origin_ == BlockOrigin::SpecFile ? !assembled_.empty() : i > 0;
    if (separator) assembled_.push_back(' ');
    assembled_.append(p);
  }
  assembledValid_ = true;
  return assembled_;
}

void SpectrumText::writeAssembled(BufferedWriter* out) {
  const size_t room = raw_.size() + kCopySlack;
  if (room > out->capacity()) {
    // Piece by piece, as assembled() joins them, without a copy of the
    // whole text (a piece larger than the buffer goes out directly).
    bool written = false;
    const size_t pieces = pieceCount();
    for (size_t i = 0; i < pieces; ++i) {
      std::string_view p = piece(i);
      if (origin_ == BlockOrigin::SpecFile ? written : i > 0) out->append(' ');
      out->append(p);
      written = written || !p.empty() || origin_ == BlockOrigin::SeparateFile;
    }
    return;
  }
  // The channel text is never longer than the raw text: each joining blank
  // stands where at least a backslash and a line feed were.
  const char* rawEnd = raw_.data() + raw_.size();
  const size_t pieces = pieceCount();
  char* at = out->room(room);
  size_t i = 0;
  // In a spec file no blank goes before the first piece that is not empty.
  if (origin_ == BlockOrigin::SpecFile) {
    while (i < pieces && piece(i).empty()) ++i;
  }
  if (i < pieces) {
    std::string_view first = piece(i++);
    at = copyRun(at, first.data(), first.size(), rawEnd);
  }
  // From here on a blank goes before every piece.
  if (i + 1 < pieces) {
    at = copyJoinedPieces(at, i, pieces - 1);
    i = pieces - 1;
  }
  if (i < pieces) {
    *at++ = ' ';
    std::string_view last = piece(i);
    at = copyRun(at, last.data(), last.size(), rawEnd);
  }
  out->commit(at);
}

char* SpectrumText::copyJoinedPieces(char* at, size_t first, size_t end) const {
  // The raw text and the line breaks are read through locals, which the
  // copies cannot change.
  const char* raw = raw_.data();
  const char* rawEnd = raw + raw_.size();
  const size_t* breaks = breaks_.data();
  for (size_t i = first; i < end; ++i) {
    size_t from = breaks[i - 1] + 1;
    size_t to = breaks[i] - 1;
    if (raw[to] != '\\') --to;  // "\\\r\n"
    // Usually the line opens with one blank and a value, and the blank then
    // stands for the joining one. (A blank is never the cut backslash, so a
    // byte follows it within the line; a control byte after it takes the
    // careful way.)
    if (!(raw[from] == ' ' && static_cast<unsigned char>(raw[from + 1]) > ' ')) {
      while (from < to && isSpace(raw[from])) ++from;
      *at++ = ' ';
    }
    at = copyRun(at, raw + from, to - from, rawEnd);
  }
  return at;
}

void SpectrumText::writeSpan(size_t from, size_t to, BufferedWriter* out) const {
  if (to == raw_.size()) {
    std::string_view last = piece(pieceCount() - 1);
    to = static_cast<size_t>(last.data() - raw_.data()) + last.size();
  }
  const size_t room = (to > from ? to - from : 0) + kCopySlack;
  if (room > out->capacity()) {
    writeSpanByAppends(from, to, out);
    return;
  }
  const char* raw = raw_.data();
  const char* rawEnd = raw + raw_.size();
  char* at = out->room(room);
  // The pieces that hold `from` and `to`.
  const size_t k =
      static_cast<size_t>(std::upper_bound(breaks_.begin(), breaks_.end(), from) - breaks_.begin());
  const size_t m = static_cast<size_t>(std::lower_bound(breaks_.begin() + k, breaks_.end(), to) -
                                       breaks_.begin());
  if (k < m) {
    // From `from` to the end of piece k, the pieces between, and piece m up
    // to `to`.
    at = copyRun(at, raw + from, cutOf(k) - from, rawEnd);
    at = copyJoinedPieces(at, k + 1, m);
    size_t limit = m < breaks_.size() ? cutOf(m) : raw_.size();
    if (!openingBlank(m, limit, &from)) *at++ = ' ';
  }
  if (to > from) at = copyRun(at, raw + from, to - from, rawEnd);
  out->commit(at);
}

void SpectrumText::writeSpanByAppends(size_t from, size_t to, BufferedWriter* out) const {
  size_t k =
      static_cast<size_t>(std::upper_bound(breaks_.begin(), breaks_.end(), from) - breaks_.begin());
  for (; k < breaks_.size() && breaks_[k] < to; ++k) {
    out->append(raw_.substr(from, cutOf(k) - from));
    size_t limit = k + 1 < breaks_.size() ? cutOf(k + 1) : raw_.size();
    if (!openingBlank(k + 1, limit, &from)) out->append(' ');
  }
  if (to > from) out->append(raw_.substr(from, to - from));
}

const uint64_t* SpectrumText::wordMasks() {
  // The rest at once, without counting their words (a walk over all words
  // needs no counts).
  const size_t chunks = maskChunks(raw_.size());
  if (masksMade_ < chunks) {
    if (masks_.size() < chunks) masks_.resize(chunks);
    makeMasks(masksMade_, chunks, false);
  }
  return masks_.data();
}

const uint64_t* SpectrumText::wordMasksThrough(int64_t words, size_t* chunks) {
  // n bytes hold at most (n + 1) / 2 words: beyond that all masks are
  // needed, and counting their words would be wasted.
  if (static_cast<uint64_t>(words) >= (raw_.size() + 1) / 2) {
    *chunks = maskChunks(raw_.size());
    return wordMasks();
  }
  makeMasksThrough(words);
  *chunks = masksMade_;
  return masks_.data();
}

void SpectrumText::makeMasksThrough(int64_t words) {
  // n bytes hold at most n / 2 + 1 words.
  const size_t wanted = std::min(static_cast<size_t>(words), raw_.size()) + 1;
  const size_t chunks = maskChunks(raw_.size());
  if (masksMade_ == 0) {
    if (masks_.size() < chunks) masks_.resize(chunks);
  }
  if (wordsCounted_ == 0) {
    if (wordsBefore_.size() < chunks + 1) wordsBefore_.resize(chunks + 1);
    wordsBefore_[0] = 0;
  }
  if (wordsCounted_ < masksMade_) {
    kernels_->countWordStarts(masks_.data(), wordsCounted_, masksMade_, wordsBefore_.data());
    wordsCounted_ = masksMade_;
  }
  // Consecutive word starts lie at least two bytes apart, so the starts
  // still missing need at least that many more masks; and the words made
  // so far tell how many they are likely to need. Each step makes the
  // larger number at once, so that a few steps do it, and no fewer than 2,
  // 4, 8, ... masks in its successive steps (a long run of blanks takes a
  // few steps, not one per two masks).
  size_t least = 2;
  while (masksMade_ < chunks && wordsBefore_[masksMade_] < wanted) {
    const size_t counted = wordsBefore_[masksMade_];
    const size_t missing = wanted - counted;
    size_t step = 2 * (missing - 1) / 64 + 1;
    if (counted > 0) {
      const double likely = static_cast<double>(missing) * static_cast<double>(masksMade_) /
                            static_cast<double>(counted);
      step = std::max(step, static_cast<size_t>(std::min(likely, static_cast<double>(chunks))) + 1);
    }
    step = std::max(step, least);
    least *= 2;
    makeMasks(masksMade_, std::min(chunks, masksMade_ + step), true);
  }
}

void SpectrumText::makeMasks(size_t from, size_t to, bool count) {
  const char* raw = raw_.data();
  const size_t size = raw_.size();
  uint64_t* masks = masks_.data();
  if (to <= size / 64) {
    kernels_->whitespaceChunks(raw + 64 * from, to - from, masks + from);
  } else {
    // Through the last mask, with the bytes past the end.
    kernels_->whitespaceMasks(raw + 64 * from, size - 64 * from, masks + from);
  }
  // The removed backslashes in these masks: right before each line break,
  // or before the CR there (through locals, which the mask stores cannot
  // change), then the last piece's. With the last masks every cut lies in
  // them, and the loop need not look.
  const size_t limit = 64 * to;
  const size_t* breaks = breaks_.data();
  const size_t lines = breaks_.size();
  auto cutOfBreak = [raw](size_t lineFeed) {
    return lineFeed - (raw[lineFeed - 1] == '\\' ? 1 : 2);
  };
  auto mark = [masks](size_t cut) { masks[cut / 64] |= uint64_t{1} << (cut % 64); };
  size_t k = cutsMarked_;
  if (to == maskChunks(size)) {
    for (; k < lines; ++k) mark(cutOfBreak(breaks[k]));
  } else {
    for (; k < lines; ++k) {
      const size_t cut = cutOfBreak(breaks[k]);
      if (cut >= limit) break;
      mark(cut);
    }
  }
  if (k == lines) {
    const size_t cut = removedBackslash(lines);
    if (cut == npos || cut < limit) {
      if (cut != npos) mark(cut);
      ++k;
    }
  }
  cutsMarked_ = k;
  if (count) {
    kernels_->countWordStarts(masks, from, to, wordsBefore_.data());
    wordsCounted_ = to;
  }
  masksMade_ = to;
}

int64_t SpectrumText::wordCount() const {
  // No word spans two pieces: their words add up. Counted where they stand,
  // without the word masks (which would cost a quarter of the text).
  int64_t words = 0;
  for (size_t i = 0; i < pieceCount(); ++i) {
    bool inWord = false;
    for (char c : piece(i)) {
      const bool space = isSpace(c);
      words += !space && !inWord;
      inWord = !space;
    }
  }
  return words;
}

bool SpectrumText::findWord(int64_t n, size_t* start, size_t* end) {
  if (n < 1) return false;
  makeMasksThrough(n);
  const size_t* before = wordsBefore_.data();
  const size_t wanted = static_cast<size_t>(n);
  if (before[masksMade_] < wanted) return false;
  // The mask that holds the word: the last j with before[j] < wanted (j <
  // masksMade_, as before[masksMade_] >= wanted), by a binary search whose
  // steps depend only on the number of masks, so that they are not
  // mispredicted.
  size_t j = 0;
  for (size_t left = masksMade_; left > 1;) {
    const size_t half = left / 2;
    j = before[j + half] < wanted ? j + half : j;
    left -= half;
  }
  const uint64_t* masks = masks_.data();
  const int bit = nthSetBit(wordStartsOf(masks, j), static_cast<int>(wanted - 1 - before[j]));
  *start = 64 * j + static_cast<size_t>(bit);
  // Its end: the masks made hold it (a later word starts after it, or they
  // are all made and end with the bytes past the text).
  *end = wordEndOf(masks, j, static_cast<unsigned>(bit));
  return true;
}

const uint64_t* SpectrumText::findWordSpan(int64_t first, int64_t last, size_t* start,
                                           size_t* end) {
  size_t chunks;
  const uint64_t* masks = wordMasksThrough(last, &chunks);
  if (!findWord(first, start, end)) return nullptr;
  size_t lastStart;
  if (last > first && !findWord(last, &lastStart, end)) *end = raw_.size();
  return masks;
}
