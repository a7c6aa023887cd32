#pragma once

// The classifiers of a 64-byte block, one set per instruction set (isa.h):
// the masks of its whitespace, of one byte value, of its digits, and the bit
// count of a mask. Bit k of a mask stands for byte k of the block (in memory
// order). Every SIMD kernel of scansift builds on these, so that each class
// is written once per instruction set; ScalarBytes is the byte loop the
// others are tested against. Whitespace as in chars.h.
//
// All members are static and inline; a kernel takes the set as a template
// argument. The Avx2Bytes members are compiled for AVX2 and POPCNT: they may
// run, and be inlined into callers, only where cpuRuns(Isa::Avx2) and only
// in functions compiled for those too. Every function reads p[0..64) and
// nothing else.

#include <cstdint>

#include "text/chars.h"
#include "text/isa.h"

#if defined(__x86_64__)
#include <immintrin.h>
#define SCANSIFT_X86_64 1
#endif

// Number of set bits with shifts and masks (std::popcount is a library call
// on baseline x86-64).
inline int bitCount(uint64_t x) {
  x = x - ((x >> 1) & 0x5555555555555555u);
  x = (x & 0x3333333333333333u) + ((x >> 2) & 0x3333333333333333u);
  x = (x + (x >> 4)) & 0x0f0f0f0f0f0f0f0fu;
  return static_cast<int>((x * 0x0101010101010101u) >> 56);
}

// The digits, whitespace and '0' bytes of a block, the classes the number
// kernels start from.
struct DigitMasks {
  uint64_t digit = 0;
  uint64_t space = 0;
  uint64_t zero = 0;
};

struct ScalarBytes {
  static constexpr Isa kIsa = Isa::Scalar;
  static int bitCount(uint64_t x) { return ::bitCount(x); }
  static uint64_t whitespace(const char* p) {
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k) m |= uint64_t{isSpace(p[k])} << k;
    return m;
  }
  static uint64_t equal(const char* p, char c) {
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k) m |= uint64_t{p[k] == c} << k;
    return m;
  }
  static DigitMasks digits(const char* p) {
    DigitMasks m;
    for (int k = 0; k < 64; ++k) {
      m.digit |= uint64_t{isDigit(p[k])} << k;
      m.space |= uint64_t{isSpace(p[k])} << k;
      m.zero |= uint64_t{p[k] == '0'} << k;
    }
    return m;
  }
};

#if SCANSIFT_X86_64
// Whitespace by compares: blank, or 9..13 (tab to carriage return), which
// adding 119 moves to the signed bytes -128..-124, the only ones below -123.
// Digits: byte - '0' is at most 9 unsigned.
struct Sse2Bytes {
  static constexpr Isa kIsa = Isa::Sse2;
  static int bitCount(uint64_t x) { return ::bitCount(x); }
  static __m128i load(const char* p, int i) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
  }
  static uint64_t bits(__m128i v, int i) {
    return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(v))) << (16 * i);
  }
  static __m128i space(__m128i x) {
    return _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')),
                        _mm_cmplt_epi8(_mm_add_epi8(x, _mm_set1_epi8(119)), _mm_set1_epi8(-123)));
  }
  // -1 for each byte of `values` (bytes minus '0') that stands for a digit.
  static __m128i digitsOfValues(__m128i values) {
    const __m128i nine = _mm_set1_epi8(9);
    return _mm_cmpeq_epi8(_mm_max_epu8(values, nine), nine);
  }
  static uint64_t whitespace(const char* p) {
    uint64_t m = 0;
    for (int i = 0; i < 4; ++i) m |= bits(space(load(p, i)), i);
    return m;
  }
  static uint64_t equal(const char* p, char c) {
    const __m128i wanted = _mm_set1_epi8(c);
    uint64_t m = 0;
    for (int i = 0; i < 4; ++i) m |= bits(_mm_cmpeq_epi8(load(p, i), wanted), i);
    return m;
  }
  static DigitMasks digits(const char* p) {
    const __m128i zeroChar = _mm_set1_epi8('0');
    DigitMasks m;
    for (int i = 0; i < 4; ++i) {
      __m128i x = load(p, i);
      __m128i d = _mm_sub_epi8(x, zeroChar);
      m.digit |= bits(digitsOfValues(d), i);
      m.space |= bits(space(x), i);
      m.zero |= bits(_mm_cmpeq_epi8(x, zeroChar), i);
    }
    return m;
  }
};

// The same 32 bytes at a time.
struct Avx2Bytes {
  static constexpr Isa kIsa = Isa::Avx2;
  __attribute__((target("popcnt"))) static int bitCount(uint64_t x) {
    return __builtin_popcountll(x);
  }
  __attribute__((target("avx2"))) static __m256i load(const char* p, int i) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
  }
  __attribute__((target("avx2"))) static uint64_t bits(__m256i v, int i) {
    return static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(v))) << (32 * i);
  }
  __attribute__((target("avx2"))) static __m256i space(__m256i x) {
    return _mm256_or_si256(
        _mm256_cmpeq_epi8(x, _mm256_set1_epi8(' ')),
        _mm256_cmpgt_epi8(_mm256_set1_epi8(-123), _mm256_add_epi8(x, _mm256_set1_epi8(119))));
  }
  __attribute__((target("avx2"))) static __m256i digitsOfValues(__m256i values) {
    const __m256i nine = _mm256_set1_epi8(9);
    return _mm256_cmpeq_epi8(_mm256_max_epu8(values, nine), nine);
  }
  __attribute__((target("avx2"))) static uint64_t whitespace(const char* p) {
    return bits(space(load(p, 0)), 0) | bits(space(load(p, 1)), 1);
  }
  __attribute__((target("avx2"))) static uint64_t equal(const char* p, char c) {
    const __m256i wanted = _mm256_set1_epi8(c);
    return bits(_mm256_cmpeq_epi8(load(p, 0), wanted), 0) |
           bits(_mm256_cmpeq_epi8(load(p, 1), wanted), 1);
  }
  __attribute__((target("avx2"))) static DigitMasks digits(const char* p) {
    const __m256i zeroChar = _mm256_set1_epi8('0');
    DigitMasks m;
    for (int i = 0; i < 2; ++i) {
      __m256i x = load(p, i);
      __m256i d = _mm256_sub_epi8(x, zeroChar);
      m.digit |= bits(digitsOfValues(d), i);
      m.space |= bits(space(x), i);
      m.zero |= bits(_mm256_cmpeq_epi8(x, zeroChar), i);
    }
    return m;
  }
};
#endif
