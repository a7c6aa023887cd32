#include "text/whitespace_mask.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

// Whitespace mask of 8 bytes. Each byte is tested on its own, without carries
// between bytes: bytes of 128 and above are never whitespace.
uint64_t whitespaceBits8(const char* s) {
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

// One 64-byte block each: the mask of s[0..64).
struct ScalarBlock {
  static int count(uint64_t bits) { return bitCount(bits); }
  static uint64_t mask(const char* s) {
    uint64_t bits = 0;
    for (int k = 0; k < 8; ++k) bits |= whitespaceBits8(s + 8 * k) << (8 * k);
    return bits;
  }
};

#if defined(__SSE2__)
struct Sse2Block {
  static int count(uint64_t bits) { return bitCount(bits); }
  static uint64_t mask(const char* s) { return whitespaceBits64Sse2(s); }
};
#endif

#if defined(__x86_64__)
struct Avx2Block {
  __attribute__((target("popcnt"))) static int count(uint64_t bits) {
    return __builtin_popcountll(bits);
  }
  __attribute__((target("avx2"))) static uint64_t mask(const char* s) {
    return whitespaceBits64Avx2(s);
  }
};
#endif

}  // namespace

uint64_t whitespaceBits64(const char* s, size_t n) {
  alignas(16) char padded[64];
  if (n < 64) {
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, s, n);
    s = padded;
  }
#if defined(__SSE2__)
  return whitespaceBits64Sse2(s);
#else
  return ScalarBlock::mask(s);
#endif
}

bool cpuHasAvx2() {
#if defined(__x86_64__) || defined(__i386__)
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt");
  }();
  return has;
#else
  return false;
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

// ---- words of a whole text -----------------------------------------------------

namespace {

// Stores the block whose whitespace mask is `space`: a word starts at a
// byte that is no whitespace after one that is (*carry: the last byte before
// the block is whitespace), and *count words started before it.
template <class Block>
__attribute__((always_inline)) inline void addBlock(uint64_t space, WordBlock* block,
                                                    uint64_t* carry, int* count) {
  uint64_t starts = ~space & ((space << 1) | *carry);
  *carry = space >> 63;
  *block = WordBlock{space, starts, *count};
  *count += Block::count(starts);
}

// The mask of a text shorter than a block, copied into blanks first. Not
// inlined: its buffer would cost every call a stack frame of its own.
template <class Block>
__attribute__((noinline)) uint64_t shortTextMask(const char* s, size_t n) {
  char padded[64];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, s, n);
  return Block::mask(padded);
}

// The walk shared by every version. Whole blocks are read in place; the
// last part of a text of 64 bytes or more is read as the 64 bytes ending at
// its end (so nothing past the text is touched and nothing is copied), and
// only a text shorter than one block is copied into blanks first.
template <class Block>
__attribute__((always_inline)) inline int wordBlocksWith(const char* s, size_t n,
                                                         WordBlock* blocks) {
  const size_t whole = n / 64;
  const size_t tail = n % 64;
  int count = 0;
  uint64_t carry = 1;  // the byte before the text counts as whitespace
  for (size_t j = 0; j < whole; ++j) {
    addBlock<Block>(Block::mask(s + 64 * j), &blocks[j], &carry, &count);
  }
  uint64_t last;
  if (tail == 0) {
    last = ~uint64_t{0};
  } else if (whole > 0) {
    last = (Block::mask(s + n - 64) >> (64 - tail)) | (~uint64_t{0} << tail);
  } else {
    last = shortTextMask<Block>(s, n);
  }
  addBlock<Block>(last, &blocks[whole], &carry, &count);
  return count;
}

WordBlocksFunction pickWordBlocks() {
#if defined(__x86_64__)
  return cpuHasAvx2() ? wordBlocksAvx2 : wordBlocksSse2;
#else
  return wordBlocksScalar;
#endif
}

}  // namespace

int wordBlocksScalar(const char* s, size_t n, WordBlock* blocks) {
  return wordBlocksWith<ScalarBlock>(s, n, blocks);
}

#if defined(__x86_64__)
int wordBlocksSse2(const char* s, size_t n, WordBlock* blocks) {
  return wordBlocksWith<Sse2Block>(s, n, blocks);
}

__attribute__((target("avx2,popcnt"))) int wordBlocksAvx2(const char* s, size_t n,
                                                          WordBlock* blocks) {
  return wordBlocksWith<Avx2Block>(s, n, blocks);
}
#endif

WordBlocksFunction wordBlocksFunction() {
  static const WordBlocksFunction function = pickWordBlocks();
  return function;
}

int wordBlocks(const char* s, size_t n, WordBlock* blocks) {
  return wordBlocksFunction()(s, n, blocks);
}
