/*
 * Finds where a block of backslash-continued lines ends, and turns text into whitespace masks and
 * running word-start counts, 64 bytes at a time. The algorithms are templates over a struct of
 * chunk classifiers (scalar, SSE2, AVX2); thin wrappers instantiate them, and each table of
 * wrappers forms one kernel set. blockScanKernels() picks a set once for the CPU, while the other
 * getters return a fixed one. In the masks and line-feed words, bit k stands for byte k of the
 * chunk.
 */
#include "spectra/block_scan.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define SCANSIFT_X86 1
#endif

#include "text/chars.h"
#include "text/whitespace_mask.h"

namespace {

// Whether the line whose line feed is p[i] continues on the next line: it
// ends in a backslash once one final CR is set aside. REQUIRES: i >= 1.
inline bool continuesAt(const char* p, size_t i) {
  // Just one CR is set aside: backslash CR LF continues, backslash CR CR LF does not. With i = 1
  // there is no p[i - 2] to read.
  char before = p[i - 1];
  return before == '\\' || (before == '\r' && i >= 2 && p[i - 2] == '\\');
}

// ---- the classifiers of one 64-byte chunk, one struct per ISA --------------

struct Scalar {
  static int bitCount(uint64_t x) { return ::bitCount(x); }
  static uint64_t lineFeeds(const char* p) {
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k) m |= uint64_t{p[k] == '\n'} << k;
    return m;
  }
  static uint64_t whitespace(const char* p) {
    uint64_t m = 0;
    for (int k = 0; k < 64; ++k) m |= uint64_t{isSpace(p[k])} << k;
    return m;
  }
};

#if SCANSIFT_X86 && defined(__SSE2__)
struct Sse2 {
  static int bitCount(uint64_t x) { return ::bitCount(x); }
  static uint64_t lineFeeds(const char* p) {
    const __m128i lf = _mm_set1_epi8('\n');
    uint64_t m = 0;
    for (int i = 0; i < 4; ++i) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
      // Piece i fills bits 16 * i to 16 * i + 15: a line feed at byte 35 is bit 3 of piece 2 and
      // becomes bit 35 of m.
      m |= uint64_t{static_cast<uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf)))} << (16 * i);
    }
    return m;
  }
  static uint64_t whitespace(const char* p) { return whitespaceBits64Sse2(p); }
};
#endif

#if SCANSIFT_X86
__attribute__((target("avx2"))) inline uint64_t lineFeedsAvx2(const char* p) {
  const __m256i lf = _mm256_set1_epi8('\n');
  __m256i lo = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  __m256i hi = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
  // The mask comes back as a signed int. Without the cast to uint32_t, a line feed at byte 31
  // would make it negative, and sign extension would set bits 32 to 63 of low.
  uint64_t low = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(lo, lf)));
  uint64_t high = static_cast<uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(hi, lf)));
  return low | (high << 32);
}

struct Avx2 {
  __attribute__((target("popcnt"))) static int bitCount(uint64_t x) {
    return __builtin_popcountll(x);
  }
  __attribute__((target("avx2"))) static uint64_t lineFeeds(const char* p) {
    return lineFeedsAvx2(p);
  }
  __attribute__((target("avx2"))) static uint64_t whitespace(const char* p) {
    return whitespaceBits64Avx2(p);
  }
};
#endif

// ---- the span scans, one instance per ISA -----------------------------------

// Every line feed is looked at through the masks; only at a line feed are the
// one or two bytes before it read, to tell a continuation from the end. The
// offsets go to the array through a local pointer, and room for a whole
// chunk's is made only when less is left.
template <class Isa>
__attribute__((always_inline)) inline size_t findBlockEndOf(const char* p, size_t n,
                                                            LineBreaks* breaks) {
  // A line feed at p[0] ends an empty first line; every other one has a byte
  // before it.
  if (n > 0 && p[0] == '\n') return 0;
  // Example: in the 7 bytes a, b, backslash, LF, c, d, LF the line feed at 3 continues and is
  // stored; the one at 6 ends the block and is returned without being stored.
  constexpr size_t kNotFound = static_cast<size_t>(-1);
  size_t* out = breaks->room(64);
  const size_t* limit = breaks->roomEnd();
  // The line feeds `lf` of the chunk at offset `base`: the end, or kNotFound
  // when all of them continue.
  auto lineFeedsOf = [&](uint64_t lf, size_t base) __attribute__((always_inline)) {
    // A chunk has at most 64 line feeds, so one check here spares a check per offset. What is
    // stored so far is reported before more room is asked for, and both pointers are then taken
    // anew.
    if (limit - out < 64) {
      breaks->setEnd(out);
      out = breaks->room(64);
      limit = breaks->roomEnd();
    }
    for (; lf != 0; lf &= lf - 1) {
      size_t i = base + static_cast<unsigned>(__builtin_ctzll(lf));
      if (!continuesAt(p, i)) return i;
      *out++ = i;
    }
    return kNotFound;
  };
  size_t end = kNotFound;
  const size_t full = n / 64;
  for (size_t j = 0; j < full && end == kNotFound; ++j) {
    uint64_t lf = Isa::lineFeeds(p + 64 * j);
    if (lf != 0) end = lineFeedsOf(lf, 64 * j);
  }
  if (end == kNotFound && n % 64 != 0) {
    // The tail is copied so that a whole-chunk load does not read past p + n; the zero filling is
    // no line feed and adds no hit.
    char padded[64] = {};
    std::memcpy(padded, p + 64 * full, n % 64);
    uint64_t lf = Isa::lineFeeds(padded);
    if (lf != 0) end = lineFeedsOf(lf, 64 * full);
  }
  breaks->setEnd(out);
  return end;
}

template <class Isa>
__attribute__((always_inline)) inline void whitespaceChunksOf(const char* p, size_t chunks,
                                                              uint64_t* masks) {
  for (size_t j = 0; j < chunks; ++j) masks[j] = Isa::whitespace(p + 64 * j);
}

// Writes n / 64 + 1 masks, so there must be room for one more than the full chunks. Bytes past the
// end count as whitespace; when n is a multiple of 64 the last mask is all ones.
template <class Isa>
__attribute__((always_inline)) inline void whitespaceMasksOf(const char* p, size_t n,
                                                             uint64_t* masks) {
  const size_t full = n / 64;
  whitespaceChunksOf<Isa>(p, full, masks);
  char padded[64];
  std::memset(padded, ' ', sizeof padded);
  if (n % 64 != 0) std::memcpy(padded, p + 64 * full, n % 64);
  masks[full] = Isa::whitespace(padded);
}

// before[from] must already hold the count up to chunk `from`, so a count can be resumed. If it is
// 10 and that chunk has 3 word starts, before[from + 1] becomes 13.
template <class Isa>
__attribute__((always_inline)) inline void countWordStartsOf(const uint64_t* masks, size_t from,
                                                             size_t to, size_t* before) {
  size_t count = before[from];
  for (size_t j = from; j < to; ++j) {
    count += static_cast<size_t>(Isa::bitCount(wordStartsOf(masks, j)));
    before[j + 1] = count;
  }
}

size_t findBlockEndScalar(const char* p, size_t n, LineBreaks* breaks) {
  return findBlockEndOf<Scalar>(p, n, breaks);
}
void whitespaceMasksScalar(const char* p, size_t n, uint64_t* masks) {
  whitespaceMasksOf<Scalar>(p, n, masks);
}
void whitespaceChunksScalar(const char* p, size_t chunks, uint64_t* masks) {
  whitespaceChunksOf<Scalar>(p, chunks, masks);
}
void countWordStartsScalar(const uint64_t* masks, size_t from, size_t to, size_t* before) {
  countWordStartsOf<Scalar>(masks, from, to, before);
}

#if SCANSIFT_X86 && defined(__SSE2__)
size_t findBlockEndSse2(const char* p, size_t n, LineBreaks* breaks) {
  return findBlockEndOf<Sse2>(p, n, breaks);
}
void whitespaceMasksSse2(const char* p, size_t n, uint64_t* masks) {
  whitespaceMasksOf<Sse2>(p, n, masks);
}
void whitespaceChunksSse2(const char* p, size_t chunks, uint64_t* masks) {
  whitespaceChunksOf<Sse2>(p, chunks, masks);
}
#endif

#if SCANSIFT_X86
// The target attribute sits on the wrapper and the template is inlined into it, so the classifiers
// can be inlined as AVX2 code without building the whole file for AVX2.
__attribute__((target("avx2"))) size_t findBlockEndAvx2(const char* p, size_t n,
                                                        LineBreaks* breaks) {
  return findBlockEndOf<Avx2>(p, n, breaks);
}
__attribute__((target("avx2"))) void whitespaceMasksAvx2(const char* p, size_t n, uint64_t* masks) {
  whitespaceMasksOf<Avx2>(p, n, masks);
}
__attribute__((target("avx2"))) void whitespaceChunksAvx2(const char* p, size_t chunks,
                                                          uint64_t* masks) {
  whitespaceChunksOf<Avx2>(p, chunks, masks);
}
__attribute__((target("popcnt"))) void countWordStartsPopcnt(const uint64_t* masks, size_t from,
                                                             size_t to, size_t* before) {
  countWordStartsOf<Avx2>(masks, from, to, before);
}
#endif

const BlockScanKernels kScalar{"scalar", findBlockEndScalar, whitespaceMasksScalar,
                               whitespaceChunksScalar, countWordStartsScalar};
#if SCANSIFT_X86 && defined(__SSE2__)
const BlockScanKernels kSse2{"sse2", findBlockEndSse2, whitespaceMasksSse2, whitespaceChunksSse2,
                             countWordStartsScalar};
#endif
#if SCANSIFT_X86
const BlockScanKernels kAvx2{"avx2", findBlockEndAvx2, whitespaceMasksAvx2, whitespaceChunksAvx2,
                             countWordStartsPopcnt};
#endif

}  // namespace

const BlockScanKernels& scalarBlockScan() { return kScalar; }

const BlockScanKernels& sse2BlockScan() {
#if SCANSIFT_X86 && defined(__SSE2__)
  return kSse2;
#else
  return kScalar;
#endif
}

// Makes no CPU check: on x86, calling these kernels needs a CPU with AVX2 and popcnt.
const BlockScanKernels& avx2BlockScan() {
#if SCANSIFT_X86
  return kAvx2;
#else
  return kScalar;
#endif
}

const BlockScanKernels& blockScanKernels() {
  // A function-local static, so the CPU is asked on the first call only.
  static const BlockScanKernels& chosen = cpuHasAvx2() ? avx2BlockScan() : sse2BlockScan();
  return chosen;
}
