#include "text/short_decimals.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "text/digit_masks.h"
#include "text/whitespace_mask.h"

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

}  // namespace

ShortDecimalRun readShortDecimals(std::string_view text, int64_t* out, size_t room) {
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
    const DigitMasks m = digitMasks64(b);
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
    if (static_cast<size_t>(bitCount(starts)) > room - words) break;
    // The words of the block; they count once the whole block is read. A
    // word that reaches the end of a 64-byte text ends there.
    size_t count = words;
    uint64_t blockLargest = 0;
    bool shortWords = true;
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
