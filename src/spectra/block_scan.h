#pragma once

// The byte scans over the raw text of a spectrum block (see spectrum_text.h):
// where the block ends, and where its words are. Each comes in a scalar
// version and in SSE2 and AVX2 versions that classify 64 bytes at a time
// (text/byte_masks.h), one row per instruction set; blockScanKernels() is the
// row of processIsa() (text/isa.h), and the tests and the fuzzer compare
// every row the processor runs with the scalar one. They read only
// p[0..n): a last chunk shorter than 64 bytes is classified from a padded
// copy. The AVX2 kernels also count word starts with POPCNT (every CPU with
// AVX2 has it; both are asked for); the others count bits with shifts and
// masks.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "text/isa.h"
#include "text/word_cursor.h"  // wordStartsOf

// Offsets of line feeds, in a growing array that is reused from block to
// block (it never shrinks, so a block costs no allocation once the longest
// has been seen). The kernels write into room() and then setEnd().
class LineBreaks {
 public:
  size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  const size_t* data() const { return at_.data(); }
  const size_t* begin() const { return at_.data(); }
  const size_t* end() const { return at_.data() + size_; }
  size_t operator[](size_t i) const { return at_[i]; }
  void clear() { size_ = 0; }
  void push_back(size_t offset) { *room(1) = offset, ++size_; }

  // Room for at least n more offsets, from end() to roomEnd().
  size_t* room(size_t n) {
    if (at_.size() - size_ < n) at_.resize(2 * at_.size() + n);
    return at_.data() + size_;
  }
  const size_t* roomEnd() const { return at_.data() + at_.size(); }
  // The offsets now end at `end` (within the room).
  void setEnd(const size_t* end) { size_ = static_cast<size_t>(end - at_.data()); }

 private:
  std::vector<size_t> at_;
  size_t size_ = 0;
};

struct BlockScanKernels {
  const char* name;

  // The raw text of a block starts at p: its first line goes on to the first
  // line feed, and a line continues on the next one while it ends in a
  // backslash, after one final CR is set aside ("\\\n" or "\\\r\n"). Returns
  // the offset of the line feed that ends the block's last line, and appends
  // to *breaks the offsets of the line feeds before it; npos when that line
  // feed is not in p[0..n) (the block may go on past the bytes at hand).
  size_t (*findBlockEnd)(const char* p, size_t n, LineBreaks* breaks);

  // Whitespace masks (chars.h) of p[0..n) into masks[0 .. n / 64]: bit k of
  // masks[j] is set when byte 64 * j + k is whitespace or lies at or past n,
  // so the last word always has its end in the masks.
  void (*whitespaceMasks)(const char* p, size_t n, uint64_t* masks);

  // The same for whole chunks only: masks[j] of the 64 bytes at p + 64 * j,
  // for j < chunks. REQUIRES: p[0 .. 64 * chunks) is readable.
  void (*whitespaceChunks)(const char* p, size_t chunks, uint64_t* masks);

  // Running counts of the word starts in separator masks: for j from `from`
  // to to - 1, before[j + 1] = before[j] + the word starts in masks[j]. A
  // word starts at a byte that is no separator right after one that is (the
  // byte before masks[0] counts as one); masks[from - 1] is read for that.
  void (*countWordStarts)(const uint64_t* masks, size_t from, size_t to, size_t* before);
};

// Number of masks whitespaceMasks() fills for n bytes.
inline size_t maskChunks(size_t n) { return n / 64 + 1; }

// The row of `isa` (rows live as long as the program). REQUIRES: cpuRuns(isa)
// before its kernels are called.
const BlockScanKernels& blockScanKernels(Isa isa);
// The row of processIsa(), looked up once into a function-local static const.
const BlockScanKernels& blockScanKernels();
