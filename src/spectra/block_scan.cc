#include "spectra/block_scan.h"

#include <cstring>

#include "text/byte_masks.h"

namespace {

// Whether the line whose line feed is p[i] continues on the next line: it
// ends in a backslash once one final CR is set aside. REQUIRES: i >= 1.
inline bool continuesAt(const char* p, size_t i) {
  // Just one CR is set aside: backslash CR LF continues, backslash CR CR LF does not. With i = 1
  // there is no p[i - 2] to read.
  char before = p[i - 1];
  return before == '\\' || (before == '\r' && i >= 2 && p[i - 2] == '\\');
}

// ---- the span scans, one instance per ISA -----------------------------------

// Every line feed is looked at through the masks; only at a line feed are the
// one or two bytes before it read, to tell a continuation from the end. The
// offsets go to the array through a local pointer, and room for a whole
// chunk's is made only when less is left.
template <class Bytes>
__attribute__((always_inline)) inline size_t findBlockEndOf(const char* p, size_t n,
                                                            LineBreaks* breaks) {
  // A line feed at p[0] ends an empty first line; every other one has a byte
  // before it.
  if (n > 0 && p[0] == '\n') return 0;
  constexpr size_t kNotFound = static_cast<size_t>(-1);
  size_t* out = breaks->room(64);
  const size_t* limit = breaks->roomEnd();
  // The line feeds `lf` of the chunk at offset `base`: the end, or kNotFound
  // when all of them continue.
  auto lineFeedsOf = [&](uint64_t lf, size_t base) __attribute__((always_inline)) {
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
    uint64_t lf = Bytes::equal(p + 64 * j, '\n');
    if (lf != 0) end = lineFeedsOf(lf, 64 * j);
  }
  if (end == kNotFound && n % 64 != 0) {
    char padded[64] = {};
    std::memcpy(padded, p + 64 * full, n % 64);
    uint64_t lf = Bytes::equal(padded, '\n');
    if (lf != 0) end = lineFeedsOf(lf, 64 * full);
  }
  breaks->setEnd(out);
  return end;
}

template <class Bytes>
__attribute__((always_inline)) inline void whitespaceChunksOf(const char* p, size_t chunks,
                                                              uint64_t* masks) {
  for (size_t j = 0; j < chunks; ++j) masks[j] = Bytes::whitespace(p + 64 * j);
}

template <class Bytes>
__attribute__((always_inline)) inline void whitespaceMasksOf(const char* p, size_t n,
                                                             uint64_t* masks) {
  const size_t full = n / 64;
  whitespaceChunksOf<Bytes>(p, full, masks);
  char padded[64];
  std::memset(padded, ' ', sizeof padded);
  if (n % 64 != 0) std::memcpy(padded, p + 64 * full, n % 64);
  masks[full] = Bytes::whitespace(padded);
}

template <class Bytes>
__attribute__((always_inline)) inline void countWordStartsOf(const uint64_t* masks, size_t from,
                                                             size_t to, size_t* before) {
  size_t count = before[from];
  for (size_t j = from; j < to; ++j) {
    count += static_cast<size_t>(Bytes::bitCount(wordStartsOf(masks, j)));
    before[j + 1] = count;
  }
}

size_t findBlockEndScalar(const char* p, size_t n, LineBreaks* breaks) {
  return findBlockEndOf<ScalarBytes>(p, n, breaks);
}
void whitespaceMasksScalar(const char* p, size_t n, uint64_t* masks) {
  whitespaceMasksOf<ScalarBytes>(p, n, masks);
}
void whitespaceChunksScalar(const char* p, size_t chunks, uint64_t* masks) {
  whitespaceChunksOf<ScalarBytes>(p, chunks, masks);
}
void countWordStartsScalar(const uint64_t* masks, size_t from, size_t to, size_t* before) {
  countWordStartsOf<ScalarBytes>(masks, from, to, before);
}

#if SCANSIFT_X86_64
size_t findBlockEndSse2(const char* p, size_t n, LineBreaks* breaks) {
  return findBlockEndOf<Sse2Bytes>(p, n, breaks);
}
void whitespaceMasksSse2(const char* p, size_t n, uint64_t* masks) {
  whitespaceMasksOf<Sse2Bytes>(p, n, masks);
}
void whitespaceChunksSse2(const char* p, size_t chunks, uint64_t* masks) {
  whitespaceChunksOf<Sse2Bytes>(p, chunks, masks);
}
#endif

#if SCANSIFT_X86_64
__attribute__((target("avx2"))) size_t findBlockEndAvx2(const char* p, size_t n,
                                                        LineBreaks* breaks) {
  return findBlockEndOf<Avx2Bytes>(p, n, breaks);
}
__attribute__((target("avx2"))) void whitespaceMasksAvx2(const char* p, size_t n, uint64_t* masks) {
  whitespaceMasksOf<Avx2Bytes>(p, n, masks);
}
__attribute__((target("avx2"))) void whitespaceChunksAvx2(const char* p, size_t chunks,
                                                          uint64_t* masks) {
  whitespaceChunksOf<Avx2Bytes>(p, chunks, masks);
}
__attribute__((target("popcnt"))) void countWordStartsPopcnt(const uint64_t* masks, size_t from,
                                                             size_t to, size_t* before) {
  countWordStartsOf<Avx2Bytes>(masks, from, to, before);
}
#endif

const BlockScanKernels kScalar{"scalar", findBlockEndScalar, whitespaceMasksScalar,
                               whitespaceChunksScalar, countWordStartsScalar};
#if SCANSIFT_X86_64
const BlockScanKernels kSse2{"sse2", findBlockEndSse2, whitespaceMasksSse2, whitespaceChunksSse2,
                             countWordStartsScalar};
const BlockScanKernels kAvx2{"avx2", findBlockEndAvx2, whitespaceMasksAvx2, whitespaceChunksAvx2,
                             countWordStartsPopcnt};
#endif

#if SCANSIFT_X86_64
const BlockScanKernels* const kRows[] = {&kScalar, &kSse2, &kAvx2};  // by Isa
#else
const BlockScanKernels* const kRows[] = {&kScalar, &kScalar, &kScalar};
#endif

}  // namespace

const BlockScanKernels& blockScanKernels(Isa isa) { return *kRows[static_cast<int>(isa)]; }

const BlockScanKernels& blockScanKernels() {
  static const BlockScanKernels& chosen = blockScanKernels(processIsa());
  return chosen;
}
