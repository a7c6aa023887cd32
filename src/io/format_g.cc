#include "io/format_g.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

__extension__ typedef unsigned __int128 Wide;

constexpr uint64_t kPow10[] = {1,       10,       100,       1000,       10000,      100000,
                               1000000, 10000000, 100000000, 1000000000, 10000000000};

// "000" to "999", each followed by the count of its trailing zeros.
struct ThreeDigits {
  char text[1000][4];
  constexpr ThreeDigits() : text() {
    for (int i = 0; i < 1000; ++i) {
      text[i][0] = static_cast<char>('0' + i / 100);
      text[i][1] = static_cast<char>('0' + i / 10 % 10);
      text[i][2] = static_cast<char>('0' + i % 10);
      text[i][3] = static_cast<char>(i == 0 ? 3 : i % 100 == 0 ? 2 : i % 10 == 0 ? 1 : 0);
    }
  }
};
constexpr ThreeDigits kThreeDigits;

size_t slowFormat(double value, char* buffer) {
  auto result = std::to_chars(buffer, buffer + kFormatGCapacity, value,
                              std::chars_format::general, 6);
  return static_cast<size_t>(result.ptr - buffer);
}

// The six significant digits of a = m * 2^-shift (1e-4 <= a < 1e6), rounded
// to nearest with ties to even, and the decimal exponent of the first digit.
// False when the rounding carries a up to 1e6.
bool sixDigits(uint64_t m, int shift, int binaryExponent, uint64_t* digits, int* exponent) {
  // floor(binaryExponent * log10(2)) as a first guess, then exact corrections.
  int e = (binaryExponent * 78913) >> 18;
  if (e < -4) e = -4;
  if (e > 5) e = 5;
  Wide scaled;
  uint64_t whole;
  for (;;) {
    scaled = static_cast<Wide>(m) * kPow10[5 - e];
    whole = static_cast<uint64_t>(scaled >> shift);
    if (whole < 100000 && e > -4) {
      --e;
    } else if (whole >= 1000000 && e < 5) {
      ++e;
    } else {
      break;
    }
  }
  Wide rest = scaled & ((static_cast<Wide>(1) << shift) - 1);
  Wide half = static_cast<Wide>(1) << (shift - 1);
  if (rest > half || (rest == half && (whole & 1) != 0)) ++whole;
  if (whole == 1000000) {
    whole = 100000;
    ++e;
  }
  if (e > 5) return false;
  *digits = whole;
  *exponent = e;
  return true;
}

// The value a (1e-4 <= a < 1e6, written with `sign`) when it has at most
// three decimals, as moving averages over 1, 2, 4, 5 or 8 channels have: its
// length, or 0 for any other value. If a * 1000 rounds to a whole n whose
// significant digits are at most six, a lies within 2^-53 (relative) of
// n / 1000, far closer than to any other six-digit decimal, so "%g" writes
// exactly n / 1000. Fast because it is integer arithmetic on n alone.
size_t fewDecimals(double a, bool negative, char* buffer) {
  const double scaled = a * 1000;
  if (!(scaled < 1e9)) return 0;
  const int64_t n = static_cast<int64_t>(scaled);
  if (static_cast<double>(n) != scaled) return 0;
  // At most six significant digits: the digits of n past the sixth are 0.
  if (n >= 1000000 && n % (n >= 100000000 ? 1000 : n >= 10000000 ? 100 : 10) != 0) return 0;
  char* p = buffer;
  *p = '-';
  p += negative;
  // The whole part (0 to 999999) without leading zeros, written by fixed-size
  // copies from a padded six-digit text.
  const int64_t whole = n / 1000;
  char six[16];
  std::memcpy(six, kThreeDigits.text[whole / 1000], 3);
  std::memcpy(six + 3, kThreeDigits.text[whole % 1000], 3);
  // Its digit count: log10 from the bit length (1233 / 4096 ~ log10(2)),
  // corrected by one comparison.
  // (whole | 1 has the digit count of whole, and at least one).
  const uint64_t odd = static_cast<uint64_t>(whole) | 1;
  const int guess = ((64 - __builtin_clzll(odd)) * 1233) >> 12;
  const int length = guess + 1 - (odd < kPow10[guess]);
  std::memcpy(p, six + 6 - length, 8);
  p += length;
  // The decimals without trailing zeros (the fourth byte of a table entry
  // counts them).
  const char* decimals = kThreeDigits.text[n % 1000];
  if (decimals[3] != 3) {
    *p = '.';
    std::memcpy(p + 1, decimals, 4);
    p += 1 + 3 - decimals[3];
  }
  return static_cast<size_t>(p - buffer);
}

}  // namespace

size_t formatG(double value, char* buffer) {
  if (value == 0) {
    if (std::signbit(value)) {
      std::memcpy(buffer, "-0", 2);
      return 2;
    }
    buffer[0] = '0';
    return 1;
  }
  double a = std::fabs(value);
  if (!(a >= 1e-4 && a < 1e6)) return slowFormat(value, buffer);
  if (size_t length = fewDecimals(a, value < 0, buffer)) return length;
  uint64_t bits;
  std::memcpy(&bits, &a, sizeof bits);
  int biased = static_cast<int>(bits >> 52);
  uint64_t m = (bits & ((uint64_t{1} << 52) - 1)) | (uint64_t{1} << 52);
  int shift = 1075 - biased;  // a = m * 2^-shift, 33 <= shift <= 66 here
  uint64_t digits;
  int e;
  if (!sixDigits(m, shift, biased - 1023, &digits, &e)) return slowFormat(value, buffer);

  char six[6];
  const char* high = kThreeDigits.text[digits / 1000];
  const char* low = kThreeDigits.text[digits % 1000];
  std::memcpy(six, high, 3);
  std::memcpy(six + 3, low, 3);
  // The first digit is never 0.
  int significant = low[3] == 3 ? 3 - high[3] : 6 - low[3];
  char* p = buffer;
  if (value < 0) *p++ = '-';
  if (e >= 0) {
    std::memcpy(p, six, static_cast<size_t>(e) + 1);
    p += e + 1;
    if (significant > e + 1) {
      *p++ = '.';
      std::memcpy(p, six + e + 1, static_cast<size_t>(significant - e - 1));
      p += significant - e - 1;
    }
  } else {
    *p++ = '0';
    *p++ = '.';
    for (int i = -1; i > e; --i) *p++ = '0';
    std::memcpy(p, six, static_cast<size_t>(significant));
    p += significant;
  }
  return static_cast<size_t>(p - buffer);
}
