#include "text/whitespace_mask.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Whitespace mask of 8 bytes. Each byte is tested on its own, without carries
// between bytes: bytes of 128 and above are never whitespace.
[[maybe_unused]] uint64_t whitespaceBits8(const char* s) {
  constexpr uint64_t kOnes = 0x0101010101010101u;
  constexpr uint64_t kHigh = 0x8080808080808080u;
  constexpr uint64_t kLow7 = 0x7f7f7f7f7f7f7f7fu;
  uint64_t x;
  std::memcpy(&x, s, 8);
  if constexpr (std::endian::native == std::endian::big) x = __builtin_bswap64(x);
  uint64_t low = x & kLow7;
  uint64_t ascii = ~x & kHigh;
  uint64_t atLeastTab = low + kOnes * (0x80 - '\t');
  uint64_t aboveReturn = low + kOnes * (0x80 - '\r' - 1);
  uint64_t blank = ~((low ^ (kOnes * ' ')) + kLow7);
  uint64_t space = ((atLeastTab & ~aboveReturn) | blank) & ascii;
  // Gather the eight high bits into one byte.
  return ((space >> 7) * 0x0102040810204080u) >> 56;
}

}  // namespace

uint64_t whitespaceBits64(const char* s, size_t n) {
  alignas(16) char padded[64];
  if (n < 64) {
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, s, n);
    s = padded;
  }
#if defined(__SSE2__)
  // Blank, or 9..13 (tab to carriage return): adding 119 moves exactly 9..13
  // to the signed bytes -128..-124.
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i shift = _mm_set1_epi8(119);
  const __m128i limit = _mm_set1_epi8(-123);
  uint64_t bits = 0;
  for (int k = 0; k < 4; ++k) {
    __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16 * k));
    __m128i space = _mm_or_si128(_mm_cmpeq_epi8(x, blank),
                                 _mm_cmplt_epi8(_mm_add_epi8(x, shift), limit));
    bits |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(space))) << (16 * k);
  }
  return bits;
#else
  uint64_t bits = 0;
  for (int k = 0; k < 8; ++k) bits |= whitespaceBits8(s + 8 * k) << (8 * k);
  return bits;
#endif
}

size_t countByteScalar(const char* s, size_t n, char c) {
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) count += s[i] == c;
  return count;
}

size_t countByte(const char* s, size_t n, char c) {
  size_t count = 0;
  size_t i = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  // Byte counters of 255 blocks at most, summed into 64-bit lanes.
  while (n - i >= 16) {
    size_t blocks = std::min<size_t>((n - i) / 16, 255);
    __m128i counters = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, i += 16) {
      __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
      counters = _mm_sub_epi8(counters, _mm_cmpeq_epi8(x, wanted));
    }
    __m128i sums = _mm_sad_epu8(counters, _mm_setzero_si128());
    count += static_cast<size_t>(_mm_cvtsi128_si64(sums)) +
             static_cast<size_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
  }
#endif
  return count + countByteScalar(s + i, n - i, c);
}
