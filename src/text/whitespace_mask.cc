#include "text/whitespace_mask.h"

#include <algorithm>
#include <cstring>

#include "text/byte_masks.h"

uint64_t whitespaceBits64(const char* s, size_t n) {
  alignas(16) char padded[64];
  if (n < 64) {
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, s, n);
    s = padded;
  }
  return textKernels().whitespace64(s);
}

size_t countByteScalar(const char* s, size_t n, char c) {
  size_t count = 0;
  for (size_t i = 0; i < n; ++i) count += s[i] == c;
  return count;
}

#if SCANSIFT_X86_64
size_t countByteSse2(const char* s, size_t n, char c) {
  size_t count = 0;
  size_t i = 0;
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
  return count + countByteScalar(s + i, n - i, c);
}
#endif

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
  *count += Block::bitCount(starts);
}

// The mask of a text shorter than a block, copied into blanks first. Not
// inlined: its buffer would cost every call a stack frame of its own.
template <class Block>
__attribute__((noinline)) uint64_t shortTextMask(const char* s, size_t n) {
  char padded[64];
  std::memset(padded, ' ', sizeof padded);
  std::memcpy(padded, s, n);
  return Block::whitespace(padded);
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
    addBlock<Block>(Block::whitespace(s + 64 * j), &blocks[j], &carry, &count);
  }
  uint64_t last;
  if (tail == 0) {
    last = ~uint64_t{0};
  } else if (whole > 0) {
    last = (Block::whitespace(s + n - 64) >> (64 - tail)) | (~uint64_t{0} << tail);
  } else {
    last = shortTextMask<Block>(s, n);
  }
  addBlock<Block>(last, &blocks[whole], &carry, &count);
  return count;
}

}  // namespace

int wordBlocksScalar(const char* s, size_t n, WordBlock* blocks) {
  return wordBlocksWith<ScalarBytes>(s, n, blocks);
}

#if SCANSIFT_X86_64
int wordBlocksSse2(const char* s, size_t n, WordBlock* blocks) {
  return wordBlocksWith<Sse2Bytes>(s, n, blocks);
}

__attribute__((target("avx2,popcnt"))) int wordBlocksAvx2(const char* s, size_t n,
                                                          WordBlock* blocks) {
  return wordBlocksWith<Avx2Bytes>(s, n, blocks);
}
#endif
