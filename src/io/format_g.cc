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
