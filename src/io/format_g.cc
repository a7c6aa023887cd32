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

// "0" to "999" without leading zeros, each followed (in byte 3) by its length.
struct LeadingDigits {
  char text[1000][4];
  constexpr LeadingDigits() : text() {
    for (int i = 0; i < 1000; ++i) {
      int length = i >= 100 ? 3 : i >= 10 ? 2 : 1;
      for (int k = 0, rest = i; k < length; ++k, rest /= 10) {
        text[i][length - 1 - k] = static_cast<char>('0' + rest % 10);
      }
      text[i][3] = static_cast<char>(length);
    }
  }
};
constexpr LeadingDigits kLeadingDigits;

size_t slowFormat(double value, char* buffer) {
  auto result =
      std::to_chars(buffer, buffer + kFormatGCapacity, value, std::chars_format::general, 6);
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

// n / 1000 (n < 10^9) as "%g" writes it when it has at most six significant
// digits: its length, or 0 when it has more. Integer arithmetic alone.
size_t writeThousandths(int64_t n, bool negative, char* buffer) {
  // At most six significant digits: the digits of n past the sixth are 0.
  // (Constant divisors: the compiler multiplies instead of dividing.)
  if (n >= 1000000) {
    const int64_t rest = n >= 100000000 ? n % 1000 : n >= 10000000 ? n % 100 : n % 10;
    if (rest != 0) return 0;
  }
  char* p = buffer;
  *p = '-';
  p += negative;
  // The whole part (0 to 999999) without leading zeros: its thousands (if
  // any) from kLeadingDigits, the rest from kThreeDigits, each by one 4-byte
  // copy (the byte after the digits is written over or left behind).
  const int64_t whole = n / 1000;
  const char* head = kLeadingDigits.text[whole < 1000 ? whole : whole / 1000];
  std::memcpy(p, head, 4);
  p += head[3];
  if (whole >= 1000) {
    std::memcpy(p, kThreeDigits.text[whole % 1000], 4);
    p += 3;
  }
  // The decimals without trailing zeros (the fourth byte of a table entry
  // counts them), after a point that stays only when one is left. Written
  // without a branch: whether a value has decimals is hard to predict.
  const char* decimals = kThreeDigits.text[n % 1000];
  const int zeros = decimals[3];
  *p = '.';
  std::memcpy(p + 1, decimals, 4);
  p += (3 - zeros) + (zeros != 3);
  return static_cast<size_t>(p - buffer);
}

// The value a (1e-4 <= a < 1e6) when it has at most three decimals, as
// moving averages over 1, 2, 4, 5 or 8 channels have: its length, or 0 for
// any other value. If a * 1000 rounds to a whole n whose significant digits
// are at most six, a lies within 2^-53 (relative) of n / 1000, far closer
// than to any other six-digit decimal, so "%g" writes exactly n / 1000.
size_t fewDecimals(double a, bool negative, char* buffer) {
  const double scaled = a * 1000;
  if (!(scaled < 1e9)) return 0;
  const int64_t n = static_cast<int64_t>(scaled);
  if (static_cast<double>(n) != scaled) return 0;
  return writeThousandths(n, negative, buffer);
}

// 1000 / count for the counts that divide 1000, 0 for the others.
struct ThousandthsScale {
  uint16_t of[1001];
  constexpr ThousandthsScale() : of() {
    for (int c = 1; c <= 1000; ++c) of[c] = static_cast<uint16_t>(1000 % c == 0 ? 1000 / c : 0);
  }
};
constexpr ThousandthsScale kThousandthsScale;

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

size_t formatRatioG(int64_t sum, int64_t count, char* buffer) {
  // sum / count = n / 1000 exactly when count divides 1000; then n < 10^9
  // keeps sum far inside the exact range of a double, and the double
  // nearest to the ratio prints as n / 1000 (see fewDecimals).
  const int64_t scale = count <= 1000 ? kThousandthsScale.of[count] : 0;
  const uint64_t magnitude = sum < 0 ? 0 - static_cast<uint64_t>(sum) : static_cast<uint64_t>(sum);
  if (scale != 0 && magnitude < 1000000000) {
    const int64_t n = static_cast<int64_t>(magnitude) * scale;
    if (n < 1000000000) {
      if (size_t length = writeThousandths(n, sum < 0, buffer)) return length;
    }
  }
  return formatG(static_cast<double>(sum) / static_cast<double>(count), buffer);
}
