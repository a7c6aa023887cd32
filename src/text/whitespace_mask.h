#pragma once

// Bit masks of whitespace over 64-byte blocks of text: the way the hot paths
// find words without looking at every byte in a loop of their own. Bit k of
// a mask stands for byte k of the block (in memory order).

#include <cstddef>
#include <cstdint>

#include "text/byte_masks.h"  // bitCount
#include "text/text_kernels.h"

// Whitespace mask of the bytes s[0..n) (n <= 64); bit positions from n on are
// set, as if the text went on with whitespace. Only s[0..n) is read.
uint64_t whitespaceBits64(const char* s, size_t n);

// Number of bytes equal to `c` in s[0..n) (line feeds, for line numbers).
inline size_t countByte(const char* s, size_t n, char c) {
  return textKernels().countByte(s, n, c);
}

// The words of a whole text by 64-byte blocks, for finding many words of one
// line without a walk over its bytes: block j covers bytes 64j..64j+63.
struct WordBlock {
  uint64_t space;   // whitespace bytes, and every byte past the text
  uint64_t starts;  // first bytes of words
  int before;       // words that start in earlier blocks
};

// Fills n / 64 + 1 blocks of s[0..n) (one more than the text needs when n is
// a multiple of 64, so that the end of the last word is always in the
// masks) and returns the number of words. Only s[0..n) is read: the last
// part of a text of 64 bytes or more is read as the 64 bytes that end at
// s + n, shifted into place, and a shorter text is copied into a block of
// blanks first.
inline int wordBlocks(const char* s, size_t n, WordBlock* blocks) {
  return textKernels().wordBlocks(s, n, blocks);
}
// The version that wordBlocks() calls, for a caller that keeps it.
using WordBlocksFunction = int (*)(const char* s, size_t n, WordBlock* blocks);
inline WordBlocksFunction wordBlocksFunction() { return textKernels().wordBlocks; }

// The versions by instruction set, the rows of text/text_kernels.h; the
// functions above call the row of processIsa(). The SSE2 and AVX2 versions
// exist on x86-64 builds; each REQUIRES cpuRuns() of its set.
size_t countByteScalar(const char* s, size_t n, char c);
int wordBlocksScalar(const char* s, size_t n, WordBlock* blocks);
#if defined(__x86_64__)
size_t countByteSse2(const char* s, size_t n, char c);
int wordBlocksSse2(const char* s, size_t n, WordBlock* blocks);
int wordBlocksAvx2(const char* s, size_t n, WordBlock* blocks);
#endif

// Position (0..63) of set bit number k of x, counted from bit 0 (k = 0: the
// lowest set bit). REQUIRES: k < bitCount(x).
//
// nthSetBit takes the same time for every k: it finds the byte that holds
// the bit from byte-wise prefix counts (one multiplication), then steps over
// at most seven bits of that byte. nthSetBitScalar clears the k lowest bits
// one by one, the scalar twin the tests compare it with.
inline int nthSetBit(uint64_t x, int k) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  uint64_t bytes = x - ((x >> 1) & 0x5555555555555555u);
  bytes = (bytes & 0x3333333333333333u) + ((bytes >> 2) & 0x3333333333333333u);
  bytes = (bytes + (bytes >> 4)) & 0x0f0f0f0f0f0f0f0fu;  // byte i: set bits of byte i
  uint64_t upTo = bytes * kOnes;                         // byte i: set bits of bytes 0..i
  // High bit of byte i: upTo_i <= k, that is, the bit lies past byte i. No
  // borrow crosses a byte, since every upTo_i and k + 1 are below 128.
  uint64_t before = ~((upTo | kHigh) - static_cast<uint64_t>(k + 1) * kOnes) & kHigh;
  int byte = static_cast<int>(((before >> 7) * kOnes) >> 56);
  int passed = static_cast<int>(((upTo << 8) >> (8 * byte)) & 0xff);
  uint64_t rest = x >> (8 * byte);
  for (int skip = k - passed; skip > 0; --skip) rest &= rest - 1;
  return 8 * byte + __builtin_ctzll(rest);
}

inline int nthSetBitScalar(uint64_t x, int k) {
  for (; k > 0; --k) x &= x - 1;
  return __builtin_ctzll(x);
}
