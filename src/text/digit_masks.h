#pragma once

// Masks of the digits, whitespace and '0' bytes of a 64-byte block (bit k
// stands for byte k), the classification the number kernels of text/ start
// from. digitMasks64 uses SSE2 where the build has it (the x86-64
// baseline); digitMasks64Portable is the byte loop it is tested against and
// the version of other CPUs. Whitespace as in chars.h.

#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "text/chars.h"

struct DigitMasks {
  uint64_t digit = 0;
  uint64_t space = 0;
  uint64_t zero = 0;
};

// REQUIRES: b[0..64) is readable.
inline DigitMasks digitMasks64Portable(const char* b) {
  DigitMasks m;
  for (int k = 0; k < 64; ++k) {
    m.digit |= uint64_t{isDigit(b[k])} << k;
    m.space |= uint64_t{isSpace(b[k])} << k;
    m.zero |= uint64_t{b[k] == '0'} << k;
  }
  return m;
}

// REQUIRES: b[0..64) is readable.
inline DigitMasks digitMasks64(const char* b) {
#if defined(__SSE2__)
  const __m128i zeroChar = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i blank = _mm_set1_epi8(' ');
  // 9..13 (tab to carriage return) plus 119 are exactly the signed bytes
  // -128..-124.
  const __m128i shift = _mm_set1_epi8(119);
  const __m128i limit = _mm_set1_epi8(-123);
  DigitMasks m;
  for (int i = 0; i < 4; ++i) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i));
    __m128i d = _mm_sub_epi8(x, zeroChar);
    __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(d, nine), nine);
    __m128i space =
        _mm_or_si128(_mm_cmpeq_epi8(x, blank), _mm_cmplt_epi8(_mm_add_epi8(x, shift), limit));
    auto bits = [](__m128i v) {
      return static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(v)));
    };
    m.digit |= bits(digit) << (16 * i);
    m.space |= bits(space) << (16 * i);
    m.zero |= bits(_mm_cmpeq_epi8(x, zeroChar)) << (16 * i);
  }
  return m;
#else
  return digitMasks64Portable(b);
#endif
}
