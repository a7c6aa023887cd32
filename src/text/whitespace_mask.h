#pragma once

// Bit masks of whitespace over 64-byte blocks of text: the way the hot paths
// find words without looking at every byte in a loop of their own. Bit k of
// a mask stands for byte k of the block (in memory order).

#include <cstddef>
#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

// Whitespace mask of the bytes s[0..n) (n <= 64); bit positions from n on are
// set, as if the text went on with whitespace. Only s[0..n) is read.
uint64_t whitespaceBits64(const char* s, size_t n);

// The whitespace masks of the 64 bytes s[0..64), for the kernels that
// classify whole blocks in their own loops (here and in spectra/block_scan).
// Blank, or 9..13 (tab to carriage return): adding 119 moves exactly 9..13
// to the signed bytes -128..-124, the only ones below -123. The byte loops
// of those kernels are the scalar versions they are tested against.
#if defined(__SSE2__)
inline uint64_t whitespaceBits64Sse2(const char* s) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i shift = _mm_set1_epi8(119);
  const __m128i limit = _mm_set1_epi8(-123);
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    __m128i space =
        _mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmplt_epi8(_mm_add_epi8(x, shift), limit));
    bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(space))) << (16 * k);
  }
  return bits;
}
#endif

#if defined(__x86_64__) || defined(__i386__)
// REQUIRES: cpuHasAvx2().
__attribute__((target("avx2"))) inline uint64_t whitespaceBits64Avx2(const char* s) {
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i shift = _mm256_set1_epi8(119);
  const __m256i limit = _mm256_set1_epi8(-123);
  __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
  __m256i lowSpace = _mm256_or_si256(_mm256_cmpeq_epi8(low, blank),
                                     _mm256_cmpgt_epi8(limit, _mm256_add_epi8(low, shift)));
  __m256i highSpace = _mm256_or_si256(_mm256_cmpeq_epi8(high, blank),
                                      _mm256_cmpgt_epi8(limit, _mm256_add_epi8(high, shift)));
  return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(lowSpace))) |
         static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(highSpace))) << 32;
}
#endif

// Whether the CPU has AVX2 and POPCNT (every CPU with AVX2 has both; both are
// asked for), the condition of every AVX2 kernel. Looked at once.
bool cpuHasAvx2();

// Number of set bits (std::popcount is a library call on baseline x86-64).
inline int bitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// Number of bytes equal to `c` in s[0..n) (line feeds, for line numbers).
// countByteScalar is the plain loop that the fast version is tested against.
size_t countByte(const char* s, size_t n, char c);
size_t countByteScalar(const char* s, size_t n, char c);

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
//
// wordBlocks uses AVX2 (with its POPCNT) when the CPU has it and SSE2
// otherwise (x86-64), chosen once at the first call; wordBlocksScalar is the
// portable version that the others are tested against.
int wordBlocks(const char* s, size_t n, WordBlock* blocks);
int wordBlocksScalar(const char* s, size_t n, WordBlock* blocks);
// The version that wordBlocks() calls, for a caller that keeps it and so
// saves the look at the choice on every call.
using WordBlocksFunction = int (*)(const char* s, size_t n, WordBlock* blocks);
WordBlocksFunction wordBlocksFunction();
#if defined(__x86_64__)
int wordBlocksSse2(const char* s, size_t n, WordBlock* blocks);
int wordBlocksAvx2(const char* s, size_t n, WordBlock* blocks);  // REQUIRES: AVX2, POPCNT
#endif

// Position (0..63) of set bit number k of x, counted from bit 0 (k = 0: the
// lowest set bit). REQUIRES: k < bitCount(x).
//
// nthSetBit takes the same time for every k: it finds the byte that holds
// the bit from byte-wise prefix counts (one multiplication), then steps over
// at most seven bits of that byte. nthSetBitPlain clears the k lowest bits
// one by one; the tests compare the two.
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

inline int nthSetBitPlain(uint64_t x, int k) {
  for (; k > 0; --k) x &= x - 1;
  return __builtin_ctzll(x);
}
