#pragma once

// SpectrumText: the spectrum block taken for a point, kept as it stands in
// its file rather than assembled into one line, so that the writer can copy
// the channels from the input buffer to the output once.
//
// The raw text of a block is the rest of its first line after "@NAME" (or
// after the word "@A" in a separate file) and its continuation lines, each
// line but the last followed by its line feed; the last line's line feed is
// not part of it. The block's pieces are its lines; piece(i) says what each
// one gives to the channel text:
//   - one final CR is set aside, then the leading whitespace;
//   - a final backslash is removed (the whitespace before it stays); a piece
//     without one (the last) loses its trailing whitespace;
// and the channel text is the pieces joined by one blank: in a spec file a
// blank goes before a piece once the text is not empty, in a separate file
// before every piece after the first. assembled() makes that text; the
// writers copy its parts straight from the raw text.
//
// Words of the channel text are the words of the raw text once each removed
// backslash counts as whitespace (wordMasks()). No word spans two pieces, so
// a parser may also read the channels piece by piece, without assembled().
//
// The raw text either views the input buffer it was found in (viewBlock():
// the fast way, valid only until the next reading call on that input, so the
// reader calls keep() before it reads on) or is a copy of its own.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/buffered_writer.h"
#include "spectra/block_scan.h"
#include "text/chars.h"
#include "text/words.h"

// Which separators join the pieces of a block.
enum class BlockOrigin {
  SpecFile,      // a blank whenever the text is not empty
  SeparateFile,  // a blank before every piece after the first
};

// Copies n bytes from `from` to `to` in 64-byte moves, which is faster than
// a call of memcpy for the short runs of a spectrum (a line of 16 channels
// is one move): it writes up to 63 bytes past to + n, and reads as far past
// from + n while that stays before `readEnd` (else it copies exactly).
// Returns to + n.
inline char* copyRun(char* to, const char* from, size_t n, const char* readEnd) {
  const size_t readable = static_cast<size_t>(readEnd - from);
  if (n <= 64 && readable >= 64) {
    std::memcpy(to, from, 64);
  } else if (readable >= ((n + 63) & ~size_t{63})) {
    for (size_t i = 0; i < n; i += 64) std::memcpy(to + i, from + i, 64);
  } else if (n > 0) {
    std::memcpy(to, from, n);
  }
  return to + n;
}

// Whether a line of a block (without its line feed) goes on in the next
// line: it ends in a backslash once one final CR is set aside.
inline bool lineContinues(std::string_view line) {
  line = withoutFinalCr(line);
  return !line.empty() && line.back() == '\\';
}

class SpectrumText {
 public:
  SpectrumText() : kernels_(&blockScanKernels()) {}
  SpectrumText(const SpectrumText&) = delete;
  SpectrumText& operator=(const SpectrumText&) = delete;

  // ---- filling (the readers) ----

  // No block (an empty raw text).
  void clear();

  // The block whose raw text begins at raw.data(), in a buffer that the
  // caller leaves unchanged while this text is used or until keep(); `raw`
  // holds at least the whole block. Finds the block's end: true, with the
  // text set to the block, when its last line feed lies within `raw`;
  // *length is then the size of the raw text (the offset of that line feed).
  // False otherwise, and the text is cleared.
  bool viewBlock(std::string_view raw, BlockOrigin origin, size_t* length);

  // The same search for a block that is passed over: true with *length as
  // viewBlock() gives it, false when the block's last line feed is not within
  // `raw`. The text itself does not change.
  bool measureBlock(std::string_view raw, size_t* length);

  // Makes a text that views a buffer a copy of its own, so that it survives
  // reading on in that buffer's input. Nothing happens to a copy.
  void keep();

  // The copying way: starts a raw text, then adds its lines one by one (each
  // without its line feed; the views may die after the call).
  void startLines(BlockOrigin origin);
  void appendLine(std::string_view line);

  // Whether the last line added goes on in the next (lineContinues()).
  bool lastLineContinues() const;

  // ---- reading (the writers) ----

  std::string_view raw() const { return raw_; }
  BlockOrigin origin() const { return origin_; }
  size_t pieceCount() const { return breaks_.size() + 1; }

  // Piece i as it goes into the channel text (a view into raw()).
  std::string_view piece(size_t i) const;

  // The channel text (made at the first call after a change; valid until
  // the next change).
  std::string_view assembled();

  // Appends the channel text to `out`, each piece copied from the raw text
  // straight into the output buffer (the text is never joined in memory
  // first); a raw text larger than that buffer goes through assembled().
  void writeAssembled(BufferedWriter* out);

  // Appends to `out` the channel text from raw offset `from`, the start of
  // a word, to raw offset `to`, the end of the same or a later word, or, with
  // `to` = raw().size(), to the end of the channel text (its last piece's
  // end). Each line break on the way becomes the one blank that joins the
  // pieces.
  void writeSpan(size_t from, size_t to, BufferedWriter* out) const;

  // The bytes that copyRun() may write past what it copies, and the most it
  // reads past them.
  static constexpr size_t kCopySlack = 64;

  // Word separator masks of raw() (see block_scan.h, maskChunks(raw().size())
  // of them): whitespace, the removed backslashes, and the bytes past the
  // end. Made at the first call after a change, as far as no earlier call
  // made them.
  const uint64_t* wordMasks();

  // The first masks of wordMasks(), made only as far as the first `words`
  // words and their ends need (a region or a range that ends early reads no
  // more of the block): *chunks is set to how many are made. A WordCursor
  // over them finds those words and their ends; past them it may find
  // nothing although the text goes on. REQUIRES: words >= 0.
  const uint64_t* wordMasksThrough(int64_t words, size_t* chunks);

  // The number of words of the channel text.
  int64_t wordCount() const;

  // Word n (n >= 1) of the channel text, found in the raw text: *start and
  // *end are the raw offsets of its first byte and one past its last. False
  // when the text has fewer than n words. Makes the masks only as far as
  // word n needs (as wordMasksThrough(n)), in any order of calls.
  bool findWord(int64_t n, size_t* start, size_t* end);

  // Words first..last (1 <= first, first <= last) as one raw span: *start
  // is where word `first` starts, *end where word `last` ends, or raw().size()
  // when the text has fewer words (writeSpan() then goes to the end of the
  // channel text). Makes the masks as far as word `last` needs (as
  // wordMasksThrough(last)) and returns them; nullptr when the text has
  // fewer than `first` words.
  const uint64_t* findWordSpan(int64_t first, int64_t last, size_t* start, size_t* end);

 private:
  // Copies pieces first .. end - 1 of the channel text to `at`, each after
  // its joining blank; returns the end of the copy. REQUIRES: 1 <= first,
  // end < pieceCount() (no piece copied is the last).
  char* copyJoinedPieces(char* at, size_t first, size_t end) const;
  // writeSpan() through appends, for a span larger than the output buffer.
  void writeSpanByAppends(size_t from, size_t to, BufferedWriter* out) const;
  // Offset of the backslash that piece i loses, or npos.
  size_t removedBackslash(size_t i) const;
  // The same for a piece i that is not the last, which always loses one:
  // right before its line feed, or before the CR there.
  size_t cutOf(size_t i) const {
    size_t e = breaks_[i] - 1;
    return raw_[e] == '\\' ? e : e - 1;
  }
  // Where piece i >= 1 starts when its line is written after the blank that
  // joins it to the one before: *from is set past its leading whitespace
  // (looked at up to `limit`) and false returned, except when the line opens
  // with exactly one blank, the usual case, which then stands for the joining
  // blank: *from is set to it and true returned.
  bool openingBlank(size_t i, size_t limit, size_t* from) const {
    size_t s = lineStart(i);
    if (s + 1 < limit && raw_[s] == ' ' && !isSpace(raw_[s + 1])) {
      *from = s;
      return true;
    }
    while (s < limit && isSpace(raw_[s])) ++s;
    *from = s;
    return false;
  }
  // First and one-past-last raw offsets of piece i's line, without its line
  // feed.
  size_t lineStart(size_t i) const { return i == 0 ? 0 : breaks_[i - 1] + 1; }
  size_t lineEnd(size_t i) const { return i < breaks_.size() ? breaks_[i] : raw_.size(); }
  void changed() {
    assembledValid_ = false;
    masksMade_ = 0;
    wordsCounted_ = 0;
    cutsMarked_ = 0;
  }
  // Makes masks until they hold more than `words` word starts, or all of
  // them.
  void makeMasksThrough(int64_t words);
  // Makes masks from .. to - 1 (from = masksMade_), and counts their words
  // when `count` (then from = wordsCounted_ too).
  void makeMasks(size_t from, size_t to, bool count);

  const BlockScanKernels* kernels_;
  std::string_view raw_;
  BlockOrigin origin_ = BlockOrigin::SpecFile;
  bool owned_ = true;    // raw_ views copy_ (or nothing), not an input buffer
  LineBreaks breaks_;    // raw offsets of the line feeds between the lines
  LineBreaks measured_;  // the line feeds of the last block measureBlock() found
  std::string copy_;
  std::string assembled_;
  bool assembledValid_ = false;
  // The word masks are made in steps, as far as a caller needs them:
  // masks_[0 .. masksMade_) are final, and wordsBefore_[j] (j <=
  // wordsCounted_ <= masksMade_) is the number of word starts in
  // masks_[0 .. j) (wordMasks() makes the rest without counting them, and
  // a later findWord() counts them first). cutsMarked_ counts the
  // removed backslashes already marked in them, in raw order (the one of
  // the last piece, if any, after those of the line breaks).
  std::vector<uint64_t> masks_;
  std::vector<size_t> wordsBefore_;
  size_t masksMade_ = 0;
  size_t wordsCounted_ = 0;
  size_t cutsMarked_ = 0;
};

// Every block a point took under SpectrumOptions::takesEveryBlock(), in the
// order they stood, each with the name of its device: the name after '@' of
// an "@NAME" block, else "MCA" and the device number ("#@MCADEV n" of the
// block's position when the scan announced one, else the position, counted
// from 0 as -PMCADEV counts), so "MCA0", "MCA1", "mca01". texts[0] is the
// point's spectrum (SpectrumReader::text()). Each text is a copy of its own;
// the whole lives until the next reading call.
struct SpectrumBlocks {
  std::vector<SpectrumText*> texts;
  std::vector<std::string> names;  // names[i] goes with texts[i]
};
