/*
 * Turns text into 64-bit masks, where bit k stands for byte k of a 64-byte chunk, and adds up the
 * digits that such masks select. The masks are made in scalar, SSE2 and AVX2 forms; three small
 * structs give these forms the same static names, so line splitting and block scanning are each
 * written once as a template. Callers get one instruction set's functions as a bundle, chosen at
 * run time from the environment and the CPU. Text is loaded in whole 64-byte chunks, so the buffer
 * must stay readable for up to 64 bytes past the text. Results go only to the caller's arrays.
 */
#include "floor_kernels.h"

#include <immintrin.h>

#include <cstdlib>
#include <cstring>

namespace floors {
namespace {

// Bits at and past `used` (0 < used < 64 leaves the low `used` bits).
uint64_t highBits(size_t used) { return used >= 64 ? 0 : ~uint64_t{0} << used; }

// ---- scalar ----------------------------------------------------------------

uint64_t byteBits(const char* p, unsigned char c) {
  uint64_t m = 0;
  for (int k = 0; k < 64; ++k) m |= uint64_t{static_cast<unsigned char>(p[k]) == c} << k;
  return m;
}

uint64_t digitBitsScalar(const char* p) {
  uint64_t m = 0;
  // The cast back to unsigned char makes one comparison test both ends of the range: '/' gives -1,
  // which wraps to 255 and fails, and ':' gives 10.
  for (int k = 0; k < 64; ++k) m |= uint64_t{static_cast<unsigned char>(p[k] - '0') <= 9} << k;
  return m;
}

uint64_t separatorBitsScalar(const char* p) {
  uint64_t m = 0;
  for (int k = 0; k < 64; ++k) m |= uint64_t{isSeparator(static_cast<unsigned char>(p[k]))} << k;
  return m;
}

// ---- SSE2 ------------------------------------------------------------------

uint64_t separatorBitsSse2(const char* p) {
  const __m128i blank = _mm_set1_epi8(' ');
  const __m128i backslash = _mm_set1_epi8('\\');
  uint64_t m = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    // SSE2 has no unsigned byte "less or equal", so the test is whether the maximum of v and the
    // bound is still the bound. A signed compare would count bytes from 0x80 up as negative and so
    // as separators.
    __m128i low = _mm_cmpeq_epi8(_mm_max_epu8(v, blank), blank);  // v <= ' '
    __m128i sep = _mm_or_si128(low, _mm_cmpeq_epi8(v, backslash));
    m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(sep))) << (16 * i);
  }
  return m;
}

uint64_t byteBitsSse2(const char* p, char c) {
  const __m128i want = _mm_set1_epi8(c);
  uint64_t m = 0;
  for (int i = 0; i < 4; ++i) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
    m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, want))))
         << (16 * i);
  }
  return m;
}

uint64_t digitBitsSse2(const char* p) {
  const __m128i zero = _mm_set1_epi8('0');
  const __m128i nine = _mm_set1_epi8(9);
  uint64_t m = 0;
  for (int i = 0; i < 4; ++i) {
    // The subtraction wraps per byte, so characters below '0' become large unsigned values and
    // fail the test against 9.
    __m128i v = _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i)), zero);
    __m128i digit = _mm_cmpeq_epi8(_mm_max_epu8(v, nine), nine);  // v - '0' <= 9
    m |= static_cast<uint64_t>(static_cast<uint16_t>(_mm_movemask_epi8(digit))) << (16 * i);
  }
  return m;
}

// ---- AVX2 ------------------------------------------------------------------

__attribute__((target("avx2"))) uint64_t separatorBitsAvx2(const char* p) {
  const __m256i blank = _mm256_set1_epi8(' ');
  const __m256i backslash = _mm256_set1_epi8('\\');
  uint64_t m = 0;
  for (int i = 0; i < 2; ++i) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    __m256i low = _mm256_cmpeq_epi8(_mm256_max_epu8(v, blank), blank);
    __m256i sep = _mm256_or_si256(low, _mm256_cmpeq_epi8(v, backslash));
    // The movemask result is a signed int whose top bit is byte 31. Without the cast to uint32_t,
    // a match there would be sign-extended and set all 32 upper bits of m.
    m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(sep))) << (32 * i);
  }
  return m;
}

__attribute__((target("avx2"))) uint64_t byteBitsAvx2(const char* p, char c) {
  const __m256i want = _mm256_set1_epi8(c);
  uint64_t m = 0;
  for (int i = 0; i < 2; ++i) {
    __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i));
    m |= static_cast<uint64_t>(
             static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, want))))
         << (32 * i);
  }
  return m;
}

__attribute__((target("avx2"))) uint64_t digitBitsAvx2(const char* p) {
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i nine = _mm256_set1_epi8(9);
  uint64_t m = 0;
  for (int i = 0; i < 2; ++i) {
    __m256i v =
        _mm256_sub_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32 * i)), zero);
    __m256i digit = _mm256_cmpeq_epi8(_mm256_max_epu8(v, nine), nine);
    m |= static_cast<uint64_t>(static_cast<uint32_t>(_mm256_movemask_epi8(digit))) << (32 * i);
  }
  return m;
}

// ---- the span kernels, one template per ISA --------------------------------

struct Scalar {
  static uint64_t separators(const char* p) { return separatorBitsScalar(p); }
  static uint64_t digits(const char* p) { return digitBitsScalar(p); }
  static uint64_t bytes(const char* p, char c) {
    return byteBits(p, static_cast<unsigned char>(c));
  }
};
struct Sse2 {
  static uint64_t separators(const char* p) { return separatorBitsSse2(p); }
  static uint64_t digits(const char* p) { return digitBitsSse2(p); }
  static uint64_t bytes(const char* p, char c) { return byteBitsSse2(p, c); }
};
struct Avx2 {
  static uint64_t separators(const char* p) { return separatorBitsAvx2(p); }
  static uint64_t digits(const char* p) { return digitBitsAvx2(p); }
  static uint64_t bytes(const char* p, char c) { return byteBitsAvx2(p, c); }
};

// Fills n / 64 + 1 masks, so the caller's array must hold that many, even when n is a multiple of
// 64 or zero.
template <class Isa>
__attribute__((always_inline)) inline void separatorsOf(const char* p, size_t n, uint64_t* masks) {
  size_t chunks = n / 64 + 1;
  for (size_t j = 0; j < chunks; ++j) masks[j] = Isa::separators(p + 64 * j);
  // Bytes from n on belong to whatever follows the line, so they are all marked as separators and
  // a word that touches the end still finds its stop. With n = 70 there are two masks and bits 6
  // to 63 of the second are set; with n = 128 the third mask is all ones.
  masks[chunks - 1] |= highBits(n % 64);
}

// Finds the line feed that ends the block at p, passing over those directly after a backslash, and
// records the masks of each chunk on the way. On success, length counts the final line feed and
// chunks the masks filled. It returns false when no end lies before limit or within
// kMaxBlockChunks chunks; length and chunks are then left as they were, though some masks have
// been overwritten.
template <class Isa>
__attribute__((always_inline)) inline bool scanBlockOf(const char* p, const char* limit,
                                                       BlockMasks* block) {
  const size_t available = static_cast<size_t>(limit - p);
  uint64_t carry = 0;  // bit 0: the last byte of the previous chunk is a backslash
  for (size_t j = 0; j < kMaxBlockChunks && 64 * j < available; ++j) {
    const char* chunk = p + 64 * j;
    uint64_t newline = Isa::bytes(chunk, '\n');
    uint64_t backslash = Isa::bytes(chunk, '\\');
    uint64_t sep = Isa::separators(chunk);
    block->sep[j] = sep;
    block->backslash[j] = backslash;
    // What is neither separator nor digit, such as '.', '-' or 'e'.
    block->other[j] = ~sep & ~Isa::digits(chunk);
    block->zero[j] = Isa::bytes(chunk, '0');
    // Shifting the backslashes up by one marks the byte after each, and carry does the same across
    // the chunk border: a backslash at byte 63 and a line feed at byte 0 of the next chunk are
    // still a continuation.
    uint64_t ends = newline & ~((backslash << 1) | carry);
    carry = backslash >> 63;
    if (ends == 0) continue;
    size_t used = static_cast<size_t>(__builtin_ctzll(ends)) + 1;
    // The last chunk can reach past limit, and a line feed found there is not part of the input.
    if (64 * j + used > available) return false;
    // Past the end, separators are set and the other masks cleared, so a search for a word's end
    // stops and loops over set bits see nothing of the next line. If the line feed is byte 63,
    // used is 64 and highBits gives 0, leaving the masks unchanged.
    block->sep[j] |= highBits(used);
    block->backslash[j] &= ~highBits(used);
    block->other[j] &= ~highBits(used);
    block->zero[j] &= ~highBits(used);
    block->length = 64 * j + used;
    block->chunks = j + 1;
    return true;
  }
  return false;
}

// The select masks must mark digits only. For a selected '-' this version would add -3, while the
// vector versions would add 253.
uint64_t digitSumScalar(const char* p, const uint64_t* select, size_t chunks) {
  uint64_t sum = 0;
  for (size_t j = 0; j < chunks; ++j) {
    for (uint64_t m = select[j]; m != 0; m &= m - 1)
      sum += static_cast<unsigned char>(p[64 * j + __builtin_ctzll(m)]) - '0';
  }
  return sum;
}

// 16 mask bits to 16 bytes of 0xff (bit set) or 0.
__m128i expand16(uint32_t m) {
  // The arguments run from byte 15 down to byte 0, so byte 0 tests bit 0 and byte 7 tests bit 7 of
  // its mask byte. For m = 5, bytes 0 and 2 become 0xff.
  const __m128i bits = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
  // Multiplying by 0x01 repeated copies one mask byte into eight bytes: the low one for bytes 0 to
  // 7, the high one for bytes 8 to 15.
  __m128i spread = _mm_set_epi64x(static_cast<long long>(0x0101010101010101u * ((m >> 8) & 0xff)),
                                  static_cast<long long>(0x0101010101010101u * (m & 0xff)));
  return _mm_cmpeq_epi8(_mm_and_si128(spread, bits), bits);
}

uint64_t digitSumSse2(const char* p, const uint64_t* select, size_t chunks) {
  const __m128i zero = _mm_set1_epi8('0');
  __m128i acc = _mm_setzero_si128();
  for (size_t j = 0; j < chunks; ++j) {
    for (int i = 0; i < 4; ++i) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 64 * j + 16 * i));
      __m128i digits = _mm_and_si128(_mm_sub_epi8(v, zero),
                                     expand16(static_cast<uint32_t>(select[j] >> (16 * i))));
      // The sum of absolute differences from zero adds eight bytes at a time into a 64-bit lane,
      // so the byte values cannot overflow however many chunks there are. The two lanes are joined
      // at the end.
      acc = _mm_add_epi64(acc, _mm_sad_epu8(digits, _mm_setzero_si128()));
    }
  }
  return static_cast<uint64_t>(_mm_cvtsi128_si64(acc)) +
         static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(acc, acc)));
}

__attribute__((target("avx2"))) uint64_t digitSumAvx2(const char* p, const uint64_t* select,
                                                      size_t chunks) {
  const __m256i zero = _mm256_set1_epi8('0');
  const __m256i spreadIndex = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2,
                                               2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
  const __m256i bits = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
  __m256i acc = _mm256_setzero_si256();
  for (size_t j = 0; j < chunks; ++j) {
    for (int i = 0; i < 2; ++i) {
      __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 64 * j + 32 * i));
      // The byte shuffle works within each 128-bit half. Broadcasting the 32 mask bits puts all
      // four mask bytes in both halves, so the upper half can pick bytes 2 and 3.
      __m256i m = _mm256_shuffle_epi8(_mm256_set1_epi32(static_cast<int>(select[j] >> (32 * i))),
                                      spreadIndex);
      m = _mm256_cmpeq_epi8(_mm256_and_si256(m, bits), bits);
      __m256i digits = _mm256_and_si256(_mm256_sub_epi8(v, zero), m);
      acc = _mm256_add_epi64(acc, _mm256_sad_epu8(digits, _mm256_setzero_si256()));
    }
  }
  __m128i half = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
  return static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
         static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
}

// The templates carry no target of their own; being always_inline, they are expanded inside these
// AVX2 wrappers, where the AVX2 mask helpers can be inlined into the loop as well.
__attribute__((target("avx2"))) void separatorsAvx2(const char* p, size_t n, uint64_t* masks) {
  separatorsOf<Avx2>(p, n, masks);
}
__attribute__((target("avx2"))) bool scanBlockAvx2(const char* p, const char* limit,
                                                   BlockMasks* block) {
  return scanBlockOf<Avx2>(p, limit, block);
}

}  // namespace

Kernels scalarKernels() {
  return {"scalar", separatorsOf<Scalar>, scanBlockOf<Scalar>, digitSumScalar};
}
Kernels sse2Kernels() { return {"sse2", separatorsOf<Sse2>, scanBlockOf<Sse2>, digitSumSse2}; }
// Does not check the CPU: calling these functions on one without AVX2 is an illegal instruction,
// so test cpuHasAvx2() first.
Kernels avx2Kernels() { return {"avx2", separatorsAvx2, scanBlockAvx2, digitSumAvx2}; }

bool cpuHasAvx2() { return __builtin_cpu_supports("avx2"); }

// FLOOR_ISA can force "scalar" or "sse2". Any other value, "avx2" included, acts as if it were
// unset: AVX2 if the CPU has it, otherwise SSE2.
Kernels kernels() {
  const char* isa = std::getenv("FLOOR_ISA");
  if (isa != nullptr && std::strcmp(isa, "scalar") == 0) return scalarKernels();
  if ((isa == nullptr || std::strcmp(isa, "sse2") != 0) && cpuHasAvx2()) return avx2Kernels();
  return sse2Kernels();
}

}  // namespace floors
