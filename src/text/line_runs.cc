#include "text/line_runs.h"

#include <cstdint>
#include <cstring>

#include "text/byte_masks.h"

namespace {

inline bool opensRun(const LineRunRule& rule, char c) {
  return rule.opens[static_cast<unsigned char>(c)];
}

}  // namespace

size_t lineRunScalar(const char* text, size_t n, const LineRunRule& rule, size_t* lines) {
  size_t length = 0;
  size_t count = 0;
  while (length < n && opensRun(rule, text[length])) {
    const void* nl = std::memchr(text + length, '\n', n - length);
    if (nl == nullptr) break;
    const size_t end = static_cast<size_t>(static_cast<const char*>(nl) - text);
    // The first byte is no line feed: a byte stands before this one.
    if (text[end - 1] == '\r' || end + 1 == n ||
        static_cast<unsigned char>(text[end + 1]) == rule.refusedBefore) {
      break;
    }
    length = end + 1;
    ++count;
  }
  *lines = count;
  return length;
}

#if SCANSIFT_X86_64
namespace {

// Each line feed of a block is looked at once: the byte before it and the
// byte after it decide (no search per line, and no classes of every byte).
// The last part of the text goes through a zeroed copy, which holds no line
// feed past the text.
template <class Bytes>
[[gnu::always_inline]] inline size_t lineRunOf(const char* text, size_t n, const LineRunRule& rule,
                                               size_t* lines) {
  size_t start = 0;  // of the line being looked at
  size_t count = 0;
  if (n == 0 || !opensRun(rule, text[0])) {
    *lines = 0;
    return 0;
  }
  // The line feed at `i` ends the line at `start`: whether that line is in
  // the run and the next one may be.
  auto lineFeedAt = [&](size_t i) __attribute__((always_inline)) {
    if (text[i - 1] == '\r' || i + 1 == n) return false;
    const char next = text[i + 1];
    if (static_cast<unsigned char>(next) == rule.refusedBefore) return false;
    start = i + 1;
    ++count;
    return opensRun(rule, next);
  };
  const size_t full = n / 64;
  for (size_t j = 0; j < full; ++j) {
    for (uint64_t lf = Bytes::equal(text + 64 * j, '\n'); lf != 0; lf &= lf - 1) {
      if (!lineFeedAt(64 * j + static_cast<unsigned>(__builtin_ctzll(lf)))) {
        *lines = count;
        return start;
      }
    }
  }
  if (n % 64 != 0) {
    char tail[64] = {};
    std::memcpy(tail, text + 64 * full, n % 64);
    for (uint64_t lf = Bytes::equal(tail, '\n'); lf != 0; lf &= lf - 1) {
      if (!lineFeedAt(64 * full + static_cast<unsigned>(__builtin_ctzll(lf)))) break;
    }
  }
  *lines = count;
  return start;
}

}  // namespace

size_t lineRunSse2(const char* text, size_t n, const LineRunRule& rule, size_t* lines) {
  return lineRunOf<Sse2Bytes>(text, n, rule, lines);
}

__attribute__((target("avx2"))) size_t lineRunAvx2(const char* text, size_t n,
                                                   const LineRunRule& rule, size_t* lines) {
  return lineRunOf<Avx2Bytes>(text, n, rule, lines);
}
#endif
