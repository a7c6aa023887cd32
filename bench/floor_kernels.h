#pragma once

// The byte-classifying kernels of the floor programs: 64-byte masks over a
// span of text, in a scalar, an SSE2 and an AVX2 version. kernels() picks
// AVX2 when the CPU has it and SSE2 otherwise (FLOOR_ISA=sse2 or scalar in
// the environment forces one); the tests compare the three.
//
// Bit k of mask j stands for byte 64 * j + k of the span. Every kernel reads
// whole 64-byte chunks: the caller keeps 64 readable bytes past the end of
// the span (their values do not matter).

#include <cstddef>
#include <cstdint>

namespace floors {

// A separator is a byte <= ' ' or a backslash: in a make_input spectrum the
// backslash of a continuation stands right after a value, so seen as a blank
// the raw "@A" block splits into the same words as the assembled text.
inline bool isSeparator(unsigned char c) { return c <= ' ' || c == '\\'; }

// Most chunks of one spectrum block (64 KiB).
constexpr size_t kMaxBlockChunks = 1024;

// The masks of one "@A" block: the separators, the backslashes of its
// continuations, the bytes that are neither separators nor digits, and the
// '0' bytes. Bytes past the block are separators and nothing else.
struct BlockMasks {
  size_t length = 0;  // bytes through the final line feed
  size_t chunks = 0;  // masks used: (length + 63) / 64
  uint64_t sep[kMaxBlockChunks];
  uint64_t backslash[kMaxBlockChunks];
  uint64_t other[kMaxBlockChunks];
  uint64_t zero[kMaxBlockChunks];
};

struct Kernels {
  const char* name;
  // Separator masks of p[0..n) into masks[0 .. n / 64]; bytes at and past n
  // count as separators, so the last word always has its end in the masks.
  void (*separators)(const char* p, size_t n, uint64_t* masks);
  // The block that starts at p (an "@A" line): it ends at the first line feed
  // that no backslash precedes. Fills *block; false when no such line feed
  // lies before `limit` or within kMaxBlockChunks chunks.
  bool (*scanBlock)(const char* p, const char* limit, BlockMasks* block);
  // Sum of the digit values (byte - '0') of the bytes whose bits are set in
  // select[0 .. chunks): every selected byte must be a digit.
  uint64_t (*digitSum)(const char* p, const uint64_t* select, size_t chunks);
};

Kernels scalarKernels();
Kernels sse2Kernels();
Kernels avx2Kernels();  // REQUIRES: the CPU has AVX2
bool cpuHasAvx2();
Kernels kernels();

// Word starts of mask j of a span: non-separator bytes after a separator
// (the byte before the span counts as one).
inline uint64_t wordStarts(const uint64_t* sep, size_t j) {
  uint64_t before = j == 0 ? 1 : sep[j - 1] >> 63;
  return ~sep[j] & ((sep[j] << 1) | before);
}

// Offset of the first separator at or after o: the end of the word at o.
// REQUIRES: a separator follows within the masks.
inline size_t wordEnd(const uint64_t* sep, size_t o) {
  size_t j = o / 64;
  uint64_t m = sep[j] & (~uint64_t{0} << (o % 64));
  while (m == 0) m = sep[++j];
  return 64 * j + static_cast<size_t>(__builtin_ctzll(m));
}

// Set bits of x (std::popcount is a library call on baseline x86-64).
inline int bitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Steps over the word starts of a span, chunk by chunk.
class WordCursor {
 public:
  static constexpr size_t npos = ~size_t{0};

  WordCursor(const uint64_t* sep, size_t chunks)
      : sep_(sep), chunks_(chunks), left_(chunks ? wordStarts(sep, 0) : 0) {}

  // Offset of the n-th word (n >= 1) after the last one returned (the n-th
  // word of the span at the first call); npos when there is none.
  size_t advance(long n) {
    // Whole chunks are passed by their bit counts.
    while (n > 16) {
      int have = bitCount(left_);
      if (have >= n) break;
      n -= have;
      if (++j_ >= chunks_) return npos;
      left_ = wordStarts(sep_, j_);
    }
    for (;;) {
      while (left_ != 0) {
        size_t at = 64 * j_ + static_cast<size_t>(__builtin_ctzll(left_));
        left_ &= left_ - 1;
        if (--n == 0) return at;
      }
      if (++j_ >= chunks_) return npos;
      left_ = wordStarts(sep_, j_);
    }
  }

 private:
  const uint64_t* sep_;
  size_t chunks_;
  size_t j_ = 0;
  uint64_t left_;  // starts in chunk j_ not yet passed
};

}  // namespace floors
