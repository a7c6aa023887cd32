#include "text/plain_decimal_sum.h"

#include <cstdint>
#include <cstring>

#include "text/byte_masks.h"
#include "text/chars.h"

namespace {

// Longer words are not plain: their sum could leave 64 bits per word.
constexpr int kMaxDigits = 18;

// clang-format off
constexpr uint64_t kPow10[kMaxDigits] = {
    1,          10,          100,          1000,          10000,          100000,
    1000000,    10000000,    100000000,    1000000000,    10000000000,    100000000000,
    1000000000000, 10000000000000, 100000000000000, 1000000000000000, 10000000000000000,
    100000000000000000};
// clang-format on

// The scalar version: word by word, digit by digit, over text[from, to)
// where separates(i) tells the separators.
template <class Separates>
bool sumScalarOf(const char* text, size_t from, size_t to, Separates separates,
                 PlainDecimalTotal* sum) {
  PlainDecimalTotal total = 0;
  for (size_t i = from;;) {
    while (i != to && separates(i)) ++i;
    if (i == to) break;
    const size_t word = i;
    uint64_t value = 0;
    for (; i != to && !separates(i); ++i) {
      if (!isDigit(text[i]) || i - word == kMaxDigits) return false;
      value = value * 10 + static_cast<uint64_t>(text[i] - '0');
    }
    if (text[word] == '0' && i - word > 1) return false;
    total += value;
  }
  *sum = total;
  return true;
}

}  // namespace

bool sumPlainDecimalsScalar(std::string_view text, PlainDecimalTotal* sum) {
  return sumScalarOf(
      text.data(), 0, text.size(), [&](size_t i) { return isSpace(text[i]); }, sum);
}

bool sumPlainDecimalWordsScalar(const char* text, size_t, const uint64_t* separators, size_t from,
                                size_t to, PlainDecimalTotal* sum) {
  return sumScalarOf(
      text, from, to, [&](size_t i) { return (separators[i / 64] >> (i % 64)) & 1; }, sum);
}

#if SCANSIFT_X86_64

namespace {

// One 64-byte block: its masks (byte_masks.h), and the sums of the digits a
// mask picks.
struct Sse2Block {
  DigitMasks bits;
  __m128i values[4];  // byte - '0' for digits, 0 for every other byte

  void load(const char* b) {
    bits = Sse2Bytes::digits(b);
    const __m128i zeroChar = _mm_set1_epi8('0');
    for (int i = 0; i < 4; ++i) {
      __m128i d =
          _mm_sub_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + 16 * i)), zeroChar);
      values[i] = _mm_and_si128(d, Sse2Bytes::digitsOfValues(d));
    }
  }

  // 16 mask bits to 16 bytes of 0xff (bit set) or 0.
  static __m128i expand16(uint64_t m) {
    const __m128i bit = _mm_set_epi8(-128, 64, 32, 16, 8, 4, 2, 1, -128, 64, 32, 16, 8, 4, 2, 1);
    __m128i spread = _mm_set_epi64x(static_cast<long long>(0x0101010101010101u * ((m >> 8) & 0xff)),
                                    static_cast<long long>(0x0101010101010101u * (m & 0xff)));
    return _mm_cmpeq_epi8(_mm_and_si128(spread, bit), bit);
  }

  // Adds the digits that `select` picks to the lanes of *sums.
  void addDigits(uint64_t select, __m128i* sums) const {
    __m128i total = *sums;
    for (int i = 0; i < 4; ++i) {
      __m128i picked = _mm_and_si128(values[i], expand16(select >> (16 * i)));
      total = _mm_add_epi64(total, _mm_sad_epu8(picked, _mm_setzero_si128()));
    }
    *sums = total;
  }

  static uint64_t lanes(const __m128i& v) {
    return static_cast<uint64_t>(_mm_cvtsi128_si64(v)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)));
  }
};

// The same with AVX2: the masks and digit values of 32 bytes at a time.
struct Avx2Block {
  DigitMasks bits;
  __m256i values[2];

  __attribute__((target("avx2"))) void load(const char* b) {
    bits = Avx2Bytes::digits(b);
    const __m256i zeroChar = _mm256_set1_epi8('0');
    for (int i = 0; i < 2; ++i) {
      __m256i d = _mm256_sub_epi8(Avx2Bytes::load(b, i), zeroChar);
      values[i] = _mm256_and_si256(d, Avx2Bytes::digitsOfValues(d));
    }
  }

  __attribute__((target("avx2"))) void addDigits(uint64_t select, __m256i* sums) const {
    // Byte k of a 32-bit mask goes to bytes 8k..8k+7, then each byte keeps
    // its own bit.
    const __m256i spreadIndex = _mm256_setr_epi8(0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 2,
                                                 2, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3, 3, 3);
    const __m256i bit = _mm256_set1_epi64x(static_cast<long long>(0x8040201008040201u));
    __m256i total = *sums;
    for (int i = 0; i < 2; ++i) {
      __m256i m = _mm256_shuffle_epi8(
          _mm256_set1_epi32(static_cast<int>(static_cast<uint32_t>(select >> (32 * i)))),
          spreadIndex);
      m = _mm256_cmpeq_epi8(_mm256_and_si256(m, bit), bit);
      __m256i picked = _mm256_and_si256(values[i], m);
      total = _mm256_add_epi64(total, _mm256_sad_epu8(picked, _mm256_setzero_si256()));
    }
    *sums = total;
  }

  __attribute__((target("avx2"))) static uint64_t lanes(const __m256i& v) {
    __m128i half = _mm_add_epi64(_mm256_castsi256_si128(v), _mm256_extracti128_si256(v, 1));
    return static_cast<uint64_t>(_mm_cvtsi128_si64(half)) +
           static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(half, half)));
  }
};

// Where words end in a block: the whitespace the block kernel found, or
// the bits of given separator masks for the 64 bytes at text offset `at`
// (two masks shifted together; the second only while it holds bytes before
// `to`, so no mask past the span is read).
struct ClassifiedSeparators {
  uint64_t of(const DigitMasks& bits, size_t) const { return bits.space; }
};

struct MaskedSeparators {
  const uint64_t* masks;
  size_t to;

  uint64_t of(const DigitMasks&, size_t at) const {
    const size_t j = at / 64, shift = at % 64;
    uint64_t m = masks[j] >> shift;
    if (shift != 0 && 64 * (j + 1) < to) m |= masks[j + 1] << (64 - shift);
    return m;
  }
};

// Adds the digits of `place` (those `first` places before their word's end)
// and of every place further on into places[first ..], starting a place's
// sums when it is first met (*used counts the places started); false when a
// word has more than kMaxDigits digits.
template <class Block, class Lanes>
__attribute__((always_inline)) inline bool addLaterPlaces(Block* block, uint64_t digit,
                                                          uint64_t place, int first, Lanes* places,
                                                          int* used) {
  for (int k = first; place != 0; ++k) {
    if (k == kMaxDigits) return false;
    if (k == *used) {
      places[k] = Lanes{};
      ++*used;
    }
    block->addDigits(place, &places[k]);
    place = digit & (place >> 1);  // one digit further from the end
  }
  return true;
}

// The block walk over text[from, to), the same for every instruction set:
// Block classifies 64 bytes and adds the digits a mask picks into Lanes, its
// vector of 64-bit partial sums; Separators says where words end. A block
// is read in place while its 64 bytes lie before `readable`, else from a
// copy padded with blanks; its bits at and past `to` count as separators.
template <class Block, class Lanes, class Separators>
__attribute__((always_inline)) inline bool sumBlocks(const char* s, size_t from, size_t to,
                                                     size_t readable, const Separators& separators,
                                                     PlainDecimalTotal* sum) {
  // Digit sums of place k (k digits before a word end). The first
  // kPlacesAlways places are added in every block, needed or not: whether a
  // block holds a word of three digits varies from block to block, and the
  // branch that asks would be mispredicted about once a block, which costs
  // more than the sums of empty places. Places further on are set when
  // first met (zeroing all 18 up front costs more than the sum of a short
  // range).
  constexpr int kPlacesAlways = 3;
  static_assert(kPlacesAlways <= kMaxDigits);
  Lanes places[kMaxDigits];
  for (int k = 0; k < kPlacesAlways; ++k) places[k] = Lanes{};
  int placesUsed = kPlacesAlways;
  alignas(32) char padded[64];
  for (size_t at = from; at < to;) {
    const char* b = s + at;
    const size_t left = to - at;
    if (readable - at < 64) {
      std::memset(padded, ' ', sizeof padded);
      std::memcpy(padded, b, readable - at);
      b = padded;
    }
    Block block;
    block.load(b);
    uint64_t space = separators.of(block.bits, at);
    uint64_t digit = block.bits.digit & ~space;
    size_t used = left;
    if (left > 64) {
      // A word that reaches byte 63 may go on in the next bytes: stop after
      // the last separator and start the next block there.
      if (space == 0) return false;
      used = 64 - static_cast<size_t>(__builtin_clzll(space));
    }
    const uint64_t keep = used >= 64 ? ~uint64_t{0} : (uint64_t{1} << used) - 1;
    digit &= keep;
    space |= ~keep;
    if ((digit | space) != ~uint64_t{0}) return false;  // a byte of neither kind
    const uint64_t ends = digit & ~(digit >> 1);
    const uint64_t starts = digit & ~(digit << 1);
    if ((block.bits.zero & starts & ~ends) != 0) return false;  // a leading 0
    uint64_t place = ends;
    for (int k = 0; k < kPlacesAlways; ++k) {
      block.addDigits(place, &places[k]);
      place = digit & (place >> 1);  // one digit further from the end
    }
    if (!addLaterPlaces(&block, digit, place, kPlacesAlways, places, &placesUsed)) return false;
    at += used;
  }
  PlainDecimalTotal total = 0;
  for (int k = 0; k < placesUsed; ++k) {
    total += static_cast<PlainDecimalTotal>(Block::lanes(places[k])) * kPow10[k];
  }
  *sum = total;
  return true;
}

}  // namespace

bool sumPlainDecimalsSse2(std::string_view text, PlainDecimalTotal* sum) {
  return sumBlocks<Sse2Block, __m128i>(text.data(), 0, text.size(), text.size(),
                                       ClassifiedSeparators{}, sum);
}

__attribute__((target("avx2"))) bool sumPlainDecimalsAvx2(std::string_view text,
                                                          PlainDecimalTotal* sum) {
  return sumBlocks<Avx2Block, __m256i>(text.data(), 0, text.size(), text.size(),
                                       ClassifiedSeparators{}, sum);
}

bool sumPlainDecimalWordsSse2(const char* text, size_t readable, const uint64_t* separators,
                              size_t from, size_t to, PlainDecimalTotal* sum) {
  return sumBlocks<Sse2Block, __m128i>(text, from, to, readable, MaskedSeparators{separators, to},
                                       sum);
}

namespace {

// The sum of text[from, to) when every word there is plain and has at most
// four digits, the common case of counts; false sends the span to
// sumBlocks, which takes every case (a longer word, a byte of another kind,
// a leading 0, a digit the masks mark as a separator).
//
// The span is taken in the 64-byte chunks of the separator masks, in order,
// at addresses that do not wait on the data (sumBlocks cuts its blocks after
// their last separator, so each load waits on the block before). A digit's
// place (how many digits follow it in its word) comes from the digit bytes
// shifted by one to four, the next chunk's supplying the end; a table gives
// each byte its weight by place, 1, 10 or 100 for the places 0 to 2 and, in
// a second sum weighed by 1000, 1 for place 3; pmaddubsw multiplies the
// digits by them. Bytes outside [from, to) count as no digits.
struct ShortWordsChunk {
  __m256i digits[2];  // -1 for a digit inside [from, to), else 0
  __m256i values[2];  // byte - '0'
  uint64_t digit;     // the mask of digits
};

// The 64 bytes at 64 * j, and the bits of those inside [from, to) in
// *inside. REQUIRES: the chunk holds a byte of [from, to).
__attribute__((target("avx2"), always_inline)) inline ShortWordsChunk shortWordsChunk(
    const char* text, size_t readable, size_t from, size_t to, size_t j, uint64_t* inside) {
  const size_t base = 64 * j;
  const char* bytes = text + base;
  alignas(32) char padded[64];
  if (readable - base < 64) {
    std::memset(padded, ' ', sizeof padded);
    std::memcpy(padded, bytes, readable - base);
    bytes = padded;
  }
  const __m256i zeroChar = _mm256_set1_epi8('0');
  ShortWordsChunk c;
  for (int i = 0; i < 2; ++i) {
    const __m256i x = Avx2Bytes::load(bytes, i);
    c.values[i] = _mm256_sub_epi8(x, zeroChar);
    c.digits[i] = Avx2Bytes::digitsOfValues(c.values[i]);
  }
  *inside = ~uint64_t{0};
  if (base < from || to - base < 64) {
    const size_t lo = from > base ? from - base : 0;
    const size_t hi = to - base < 64 ? to - base : 64;
    *inside = (hi == 64 ? ~uint64_t{0} : (uint64_t{1} << hi) - 1) & ~((uint64_t{1} << lo) - 1);
    const __m256i index =
        _mm256_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                         21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31);
    for (int i = 0; i < 2; ++i) {
      const __m256i at = _mm256_add_epi8(index, _mm256_set1_epi8(static_cast<char>(32 * i)));
      const __m256i in =
          _mm256_andnot_si256(_mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(lo)), at),
                              _mm256_cmpgt_epi8(_mm256_set1_epi8(static_cast<char>(hi)), at));
      c.digits[i] = _mm256_and_si256(c.digits[i], in);
    }
  }
  c.digit = Avx2Bytes::bits(c.digits[0], 0) | Avx2Bytes::bits(c.digits[1], 1);
  return c;
}

// The weighed digits of the 32 bytes `digits`/`values`, with the
// digits of the 32 bytes before and after, added to *units; words of five
// digits or more and leading zeros are marked in *wrong.
__attribute__((target("avx2"), always_inline)) inline void addShortWords(
    __m256i before, __m256i digits, __m256i after, __m256i values, __m256i* units, __m256i* wrong) {
  const __m256i ones = _mm256_set1_epi16(1);
  const __m256i thousand = _mm256_set1_epi16(1000);
  // Weights by the count of digits from a byte to its word's end.
  const __m256i low = _mm256_setr_epi8(0, 1, 10, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                       0, 1, 10, 100, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i high = _mm256_setr_epi8(0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
                                        0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  const __m256i next = _mm256_permute2x128_si256(digits, after, 0x21);
  const __m256i c1 = _mm256_and_si256(digits, _mm256_alignr_epi8(next, digits, 1));
  const __m256i c2 = _mm256_and_si256(c1, _mm256_alignr_epi8(next, digits, 2));
  const __m256i c3 = _mm256_and_si256(c2, _mm256_alignr_epi8(next, digits, 3));
  const __m256i c5 = _mm256_and_si256(c3, _mm256_alignr_epi8(next, digits, 4));
  // A leading 0: a '0' with a digit after it and none before.
  const __m256i prev = _mm256_permute2x128_si256(before, digits, 0x21);
  const __m256i digitBefore = _mm256_alignr_epi8(digits, prev, 15);
  const __m256i zeros = _mm256_cmpeq_epi8(values, _mm256_setzero_si256());
  const __m256i lead = _mm256_andnot_si256(digitBefore, _mm256_and_si256(zeros, c1));
  *wrong = _mm256_or_si256(*wrong, _mm256_or_si256(c5, lead));
  // 0 for no digit, else 1 + the digits after it (each mask is -1).
  const __m256i count =
      _mm256_sub_epi8(_mm256_setzero_si256(),
                      _mm256_add_epi8(_mm256_add_epi8(digits, c1), _mm256_add_epi8(c2, c3)));
  const __m256i lowSum = _mm256_maddubs_epi16(values, _mm256_shuffle_epi8(low, count));
  const __m256i highSum = _mm256_maddubs_epi16(values, _mm256_shuffle_epi8(high, count));
  *units = _mm256_add_epi32(*units, _mm256_add_epi32(_mm256_madd_epi16(lowSum, ones),
                                                     _mm256_madd_epi16(highSum, thousand)));
}

// Adds the 32-bit lanes of *units to the 64-bit lanes of *wide, and clears
// them.
__attribute__((target("avx2"), always_inline)) inline void flushShortWords(__m256i* units,
                                                                           __m256i* wide) {
  const __m256i lowHalf = _mm256_cvtepu32_epi64(_mm256_castsi256_si128(*units));
  const __m256i highHalf = _mm256_cvtepu32_epi64(_mm256_extracti128_si256(*units, 1));
  *wide = _mm256_add_epi64(*wide, _mm256_add_epi64(lowHalf, highHalf));
  *units = _mm256_setzero_si256();
}

__attribute__((target("avx2"))) bool sumShortWordsAvx2(const char* text, size_t readable,
                                                       const uint64_t* separators, size_t from,
                                                       size_t to, PlainDecimalTotal* sum) {
  if (from >= to) {
    *sum = 0;
    return true;
  }
  // A 32-bit lane gains at most 4 * 9999 a chunk: 2^16 chunks stay far
  // below 2^31.
  constexpr size_t kChunksPerFlush = size_t{1} << 16;
  const size_t first = from / 64, last = (to - 1) / 64;
  __m256i units = _mm256_setzero_si256();
  __m256i wide = _mm256_setzero_si256();  // 64-bit lanes
  __m256i wrong = _mm256_setzero_si256();
  uint64_t wrongBits = 0;
  uint64_t inside;
  ShortWordsChunk cur = shortWordsChunk(text, readable, from, to, first, &inside);
  __m256i before = _mm256_setzero_si256();  // digits of the 32 bytes before the chunk
  size_t chunks = 0;
  for (size_t j = first;; ++j) {
    // Every byte a digit or a separator, and no digit marked as one.
    const uint64_t sep = separators[j];
    wrongBits |= ~(cur.digit | sep | ~inside) | (cur.digit & sep);
    ShortWordsChunk next;
    uint64_t nextInside = 0;
    __m256i after = _mm256_setzero_si256();
    if (j < last) {
      next = shortWordsChunk(text, readable, from, to, j + 1, &nextInside);
      after = next.digits[0];
    }
    addShortWords(before, cur.digits[0], cur.digits[1], cur.values[0], &units, &wrong);
    addShortWords(cur.digits[0], cur.digits[1], after, cur.values[1], &units, &wrong);
    // A span that is not for this path leaves at its first such chunk.
    if (wrongBits != 0 || !_mm256_testz_si256(wrong, wrong)) return false;
    if (++chunks == kChunksPerFlush) {
      flushShortWords(&units, &wide);
      chunks = 0;
    }
    if (j == last) break;
    before = cur.digits[1];
    cur = next;
    inside = nextInside;
  }
  flushShortWords(&units, &wide);
  *sum = Avx2Block::lanes(wide);
  return true;
}

}  // namespace

__attribute__((target("avx2"))) bool sumPlainDecimalWordsAvx2(const char* text, size_t readable,
                                                              const uint64_t* separators,
                                                              size_t from, size_t to,
                                                              PlainDecimalTotal* sum) {
  if (sumShortWordsAvx2(text, readable, separators, from, to, sum)) return true;
  return sumBlocks<Avx2Block, __m256i>(text, from, to, readable, MaskedSeparators{separators, to},
                                       sum);
}

#endif  // SCANSIFT_X86_64
