#include "text/short_decimals.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/byte_masks.h"

namespace {

// The value of the word of `length` (1..8) digits at p; p[0..8) readable.
inline uint64_t shortDecimalValue(const char* p, int length) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  // The digits moved to the high bytes (the last digit in byte 7), then
  // pairs, fours and eights of them combined.
  uint64_t d = (x << (8 * (8 - length))) & 0x0f0f0f0f0f0f0f0fu;
  d = (d * 10 + (d >> 8)) & 0x00ff00ff00ff00ffu;
  d = (d * 100 + (d >> 16)) & 0x0000ffff0000ffffu;
  return (d * 10000 + (d >> 32)) & 0xffffffffu;
}

#if SCANSIFT_X86_64
// The values of the digit runs of at most four digits that end at each byte
// of the 64-byte block b: values[i] for a digit at i is the number its run
// forms up to i (the word's value where i is its last digit). Fast because
// all 64 are formed by 16-byte SIMD steps: A[i] = d[i] + 10 d[i-1] (the last
// two digits), then V[i] = A[i] + 100 A[i-2] where i-1 is a digit too.
// REQUIRES: no run of the block is longer than four digits, and b starts a
// word or with whitespace.
__attribute__((always_inline)) inline void runValues4(const char* b, uint16_t* values) {
  const __m128i zeroChar = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i hundred = _mm_set1_epi16(100);
  const __m128i none = _mm_setzero_si128();
  __m128i prevDigits = none, prevIsDigit = none, prevPairs = none;
  for (int k = 0; k < 4; ++k) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * k));
    __m128i d = _mm_sub_epi8(x, zeroChar);
    __m128i isDigit = _mm_cmpeq_epi8(_mm_max_epu8(d, nine), nine);
    d = _mm_and_si128(d, isDigit);
    // Byte i of the block gets byte i - n, across the 16-byte steps.
    auto before = [](__m128i v, __m128i prev, int n) {
      return n == 1 ? _mm_or_si128(_mm_slli_si128(v, 1), _mm_srli_si128(prev, 15))
                    : _mm_or_si128(_mm_slli_si128(v, 2), _mm_srli_si128(prev, 14));
    };
    __m128i d1 = before(d, prevDigits, 1);
    __m128i twice = _mm_add_epi8(d1, d1);
    __m128i eight = _mm_add_epi8(_mm_add_epi8(twice, twice), _mm_add_epi8(twice, twice));
    __m128i pairs = _mm_and_si128(_mm_add_epi8(d, _mm_add_epi8(eight, twice)), isDigit);
    __m128i high = _mm_and_si128(before(pairs, prevPairs, 2), before(isDigit, prevIsDigit, 1));
    __m128i low16 = _mm_unpacklo_epi8(pairs, none);
    __m128i high16 = _mm_unpacklo_epi8(high, none);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 16 * k),
                     _mm_add_epi16(low16, _mm_mullo_epi16(high16, hundred)));
    low16 = _mm_unpackhi_epi8(pairs, none);
    high16 = _mm_unpackhi_epi8(high, none);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(values + 16 * k + 8),
                     _mm_add_epi16(low16, _mm_mullo_epi16(high16, hundred)));
    prevDigits = d;
    prevIsDigit = isDigit;
    prevPairs = pairs;
  }
}
#endif

// The walk of every version: Bytes classifies the blocks; the SIMD versions
// also form the values of short runs at once.
template <class Bytes>
__attribute__((always_inline)) inline ShortDecimalRun readShortDecimalsOf(std::string_view text,
                                                                          int64_t* out,
                                                                          size_t room) {
  ShortDecimalRun run;
  // The end of the text, padded with blanks: 64 bytes of block and 8 for the
  // load of a word that starts near its end.
  alignas(16) char padded[64 + 8];
  const char* s = text.data();
  const size_t n = text.size();
  uint64_t largest = 0;
  size_t words = 0;
  size_t at = 0;
  while (at < n) {
    const char* b = s + at;
    const size_t left = n - at;
    if (left < sizeof padded) {
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, b, left);
      b = padded;
    }
    const DigitMasks m = Bytes::digits(b);
    uint64_t digit = m.digit;
    uint64_t space = m.space;
    size_t used = std::min<size_t>(left, 64);
    if (left > 64) {
      // A word that reaches byte 63 may go on: stop after the last whitespace.
      if (space == 0) break;
      used = 64 - static_cast<size_t>(std::countl_zero(space));
      const uint64_t keep = used == 64 ? ~uint64_t{0} : (uint64_t{1} << used) - 1;
      digit &= keep;
      space |= ~keep;
    }
    const uint64_t ends = digit & ~(digit >> 1);
    uint64_t starts = digit & ~(digit << 1);
    if ((digit | space) != ~uint64_t{0} || (m.zero & starts & ~ends) != 0) break;
    if (static_cast<size_t>(Bytes::bitCount(starts)) > room - words) break;
    // The words of the block; they count once the whole block is read. A
    // word that reaches the end of a 64-byte text ends there.
    size_t count = words;
    uint64_t blockLargest = 0;
    bool shortWords = true;
#if SCANSIFT_X86_64
    if constexpr (Bytes::kIsa != Isa::Scalar) {
      // Runs of five digits or more: digits with four more after them.
      const uint64_t five = digit & (digit >> 1) & (digit >> 2) & (digit >> 3) & (digit >> 4);
      if (five == 0) {
        // Words of up to four digits, the common case: their values are
        // formed at once and picked at the word ends.
        alignas(16) uint16_t values[64];
        runValues4(b, values);
        for (uint64_t e = ends; e != 0; e &= e - 1) {
          const uint64_t value = values[std::countr_zero(e)];
          out[count++] = static_cast<int64_t>(value);
          blockLargest = std::max(blockLargest, value);
        }
        starts = 0;
      }
    }
#endif
    for (; starts != 0; starts &= starts - 1) {
      const int start = std::countr_zero(starts);
      const int length = std::min(std::countr_zero(space >> start), 64 - start);
      if (length > 8) {
        shortWords = false;
        break;
      }
      const uint64_t value = shortDecimalValue(b + start, length);
      out[count++] = static_cast<int64_t>(value);
      blockLargest = std::max(blockLargest, value);
    }
    if (!shortWords) break;
    words = count;
    largest = std::max(largest, blockLargest);
    at += used;
  }
  run.bytes = at;
  run.words = words;
  run.largest = largest;
  return run;
}

}  // namespace

ShortDecimalRun readShortDecimalsScalar(std::string_view text, int64_t* out, size_t room) {
  return readShortDecimalsOf<ScalarBytes>(text, out, room);
}

#if SCANSIFT_X86_64
ShortDecimalRun readShortDecimalsSse2(std::string_view text, int64_t* out, size_t room) {
  return readShortDecimalsOf<Sse2Bytes>(text, out, room);
}

__attribute__((target("avx2,popcnt"))) ShortDecimalRun readShortDecimalsAvx2(std::string_view text,
                                                                             int64_t* out,
                                                                             size_t room) {
  return readShortDecimalsOf<Avx2Bytes>(text, out, room);
}
#endif
