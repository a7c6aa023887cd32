#include "text/plain_lines.h"

#include <cstdint>
#include <cstring>

#include "text/byte_masks.h"
#include "text/chars.h"

namespace {

bool opensNoPlainLine(char c) { return c == '#' || c == '@' || isSpace(c); }

}  // namespace

size_t plainLineRunScalar(const char* s, size_t n, size_t* lines) {
  size_t length = 0;
  size_t count = 0;
  while (length < n && !opensNoPlainLine(s[length])) {
    const void* nl = std::memchr(s + length, '\n', n - length);
    if (nl == nullptr) break;
    const size_t end = static_cast<size_t>(static_cast<const char*>(nl) - s);
    // The first byte is no line feed, so the line holds a byte before it.
    if (s[end - 1] == '\r' || end + 1 == n || s[end + 1] == '@') break;
    length = end + 1;
    ++count;
  }
  *lines = count;
  return length;
}

#if SCANSIFT_X86_64
namespace {

// By blocks: a line feed at bit k ends an accepted line unless it
// - has a carriage return before it, or '@' (or the end of the text) after
//   it: that line is refused, and the run stops before it; or
// - has a byte after it that opens no plain line: its line is taken, the
//   next one refused.
// The last part of the text is copied into a block of '@' first, which
// refuses the line whose line feed is the text's last byte.
// Whether the 64 bytes at p hold no carriage return and no line feed
// followed by a byte that opens no plain line (p[1..65) is read too): a
// block whose line feeds all end taken lines. One test per 64 bytes, before
// the masks of a block that needs them.
template <class Bytes>
bool quietBlock(const char* p);

template <>
inline bool quietBlock<Sse2Bytes>(const char* p) {
  const __m128i nl = _mm_set1_epi8('\n');
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i hash = _mm_set1_epi8('#');
  const __m128i at = _mm_set1_epi8('@');
  __m128i events = _mm_setzero_si128();
  for (int i = 0; i < 4; ++i) {
    const __m128i x = Sse2Bytes::load(p, i);
    const __m128i next = Sse2Bytes::load(p + 1, i);
    const __m128i noOpen = _mm_or_si128(
        Sse2Bytes::space(next), _mm_or_si128(_mm_cmpeq_epi8(next, hash), _mm_cmpeq_epi8(next, at)));
    events = _mm_or_si128(
        events, _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_and_si128(_mm_cmpeq_epi8(x, nl), noOpen)));
  }
  return _mm_movemask_epi8(events) == 0;
}

template <>
__attribute__((target("avx2"))) inline bool quietBlock<Avx2Bytes>(const char* p) {
  const __m256i nl = _mm256_set1_epi8('\n');
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i hash = _mm256_set1_epi8('#');
  const __m256i at = _mm256_set1_epi8('@');
  __m256i events = _mm256_setzero_si256();
  for (int i = 0; i < 2; ++i) {
    const __m256i x = Avx2Bytes::load(p, i);
    const __m256i next = Avx2Bytes::load(p + 1, i);
    const __m256i noOpen = _mm256_or_si256(
        Avx2Bytes::space(next),
        _mm256_or_si256(_mm256_cmpeq_epi8(next, hash), _mm256_cmpeq_epi8(next, at)));
    events = _mm256_or_si256(events,
                             _mm256_or_si256(_mm256_cmpeq_epi8(x, cr),
                                             _mm256_and_si256(_mm256_cmpeq_epi8(x, nl), noOpen)));
  }
  return _mm256_testz_si256(events, events) != 0;
}

template <class Bytes>
[[gnu::always_inline]] inline size_t plainLineRunBlocks(const char* s, size_t n, size_t* lines) {
  *lines = 0;
  if (n == 0 || opensNoPlainLine(s[0])) return 0;
  size_t length = 0;
  size_t count = 0;
  uint64_t crBefore = 0;  // the byte before the block is a carriage return
  for (size_t at = 0; at < n; at += 64) {
    if (crBefore == 0 && n - at > 64 && quietBlock<Bytes>(s + at)) {
      const uint64_t nl = Bytes::equal(s + at, '\n');
      if (nl != 0) length = at + 64 - static_cast<size_t>(__builtin_clzll(nl));
      count += static_cast<size_t>(Bytes::bitCount(nl));
      continue;
    }
    char padded[65];
    const char* p = s + at;
    char next = '@';  // the byte after the block
    if (n - at <= 64) {
      std::memset(padded, '@', sizeof padded);
      std::memcpy(padded, p, n - at);
      p = padded;
      next = padded[64];
    } else {
      next = s[at + 64];
    }
    const uint64_t nl = Bytes::equal(p, '\n');
    const uint64_t cr = Bytes::equal(p, '\r');
    const uint64_t at64 = Bytes::equal(p, '@');
    const uint64_t noOpen = Bytes::whitespace(p) | Bytes::equal(p, '#') | at64;
    const uint64_t nextIsAt = (at64 >> 1) | (uint64_t{next == '@'} << 63);
    const uint64_t nextNoOpen = (noOpen >> 1) | (uint64_t{opensNoPlainLine(next)} << 63);
    const uint64_t refused = nl & (((cr << 1) | crBefore) | nextIsAt);
    const uint64_t last = nl & nextNoOpen;
    crBefore = cr >> 63;
    if ((refused | last) == 0) {
      if (nl != 0) length = at + 64 - static_cast<size_t>(__builtin_clzll(nl));
      count += static_cast<size_t>(Bytes::bitCount(nl));
      continue;
    }
    // The line feeds taken: those below the first refused one, and up to
    // and with the first that ends the run.
    const int refusedAt = refused != 0 ? __builtin_ctzll(refused) : 64;
    const int lastAt = last != 0 ? __builtin_ctzll(last) + 1 : 64;
    const int cut = refusedAt < lastAt ? refusedAt : lastAt;
    const uint64_t taken = cut == 64 ? nl : nl & ((uint64_t{1} << cut) - 1);
    if (taken != 0) length = at + 64 - static_cast<size_t>(__builtin_clzll(taken));
    count += static_cast<size_t>(Bytes::bitCount(taken));
    break;
  }
  *lines = count;
  return length;
}

}  // namespace

size_t plainLineRunSse2(const char* s, size_t n, size_t* lines) {
  return plainLineRunBlocks<Sse2Bytes>(s, n, lines);
}

__attribute__((target("avx2,popcnt"))) size_t plainLineRunAvx2(const char* s, size_t n,
                                                               size_t* lines) {
  return plainLineRunBlocks<Avx2Bytes>(s, n, lines);
}
#endif
