/*
 * Holds formatG and formatRatioG to the text that snprintf gives for "%g", over fixed edge values,
 * averages, random values and ratios. The generators have fixed seeds, so a failing value comes up
 * again on the next run with the same library.
 */
#include "io/format_g.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

namespace {

std::string viaPrintf(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%g", value);
  return text;
}

std::string viaFormatG(double value) {
  char text[kFormatGCapacity];
  // formatG adds no terminating zero, so the string takes its length from the return value. The
  // call fills text before the constructor copies from it.
  return std::string(text, formatG(value, text));
}

// The values sit where the result or the path changes: around 1e-4 and 1e6, and at ties such as
// 123456.5, which goes to the even 123456, while 123457.5 goes to 123458.
TEST(FormatG, MatchesPrintfAtTheEdges) {
  const double inf = std::numeric_limits<double>::infinity();
  // clang-format off
  const double values[] = {
      0.0, -0.0, 1, -1, 5.5, 6.5, 1.0 / 3, 2.0 / 3, -2.0 / 3, 1e-4, 9.99999e-5, 0.000099999951,
      0.0001000005, 0.00012345649, 0.00012345651, 123456.5, 123457.5, 999999.4, 999999.5,
      999999.49999, 9.9999949, 9.999995, 9.9999951, 99999.95, 99999.949, 0.5, 0.25, 0.125,
      1e6, 1e-5, 1234567, 1e300, -1e-300, 4.9e-324, inf, -inf, std::nan(""), -std::nan(""),
      100000, 10, 0.1, 0.001, 120, 9223372036854775807.0, 1.5e-4, 2.5e-4, 12345.25, 12345.75,
      1234.125, 1234.375, -0.00390625,
  };
  // clang-format on
  for (double v : values) EXPECT_EQ(viaFormatG(v), viaPrintf(v)) << v;
}

TEST(FormatG, MatchesPrintfOnAveragesAndRandomValues) {
  for (int sum = -3000; sum <= 300000; sum += 7) {
    // Count 8 gives at most three decimals (3/8 = 0.375) and count 7 mostly unending ones (3/7),
    // so both integer paths run.
    for (int count = 1; count <= 12; ++count) {
      double v = static_cast<double>(sum) / count;
      ASSERT_EQ(viaFormatG(v), viaPrintf(v)) << sum << "/" << count;
    }
  }
  std::mt19937_64 random(12345);
  // Magnitudes from 1e-6 to 1e8 reach past both limits of the integer paths.
  std::uniform_real_distribution<double> exponent(-6, 8);
  for (int i = 0; i < 100000; ++i) {
    double v = std::pow(10.0, exponent(random));
    if (i % 2) v = -v;
    ASSERT_EQ(viaFormatG(v), viaPrintf(v)) << v;
    // Neighbours of six-digit decimals, where rounding is closest to a tie.
    double d = std::round(v * 1e3) / 1e3;
    ASSERT_EQ(viaFormatG(d), viaPrintf(d)) << d;
    // The next double above d. Where v is below 0.0005 in size, d is a zero and this is the
    // smallest positive double.
    double up = std::nextafter(d, 1e300);
    ASSERT_EQ(viaFormatG(up), viaPrintf(up)) << up;
  }
}

TEST(FormatG, MatchesPrintfOnValuesWithFewDecimals) {
  // The short path takes values with at most three decimals and six
  // significant digits; around it, seven digits, a fourth decimal and the
  // step to 1e6 go the long way.
  const double values[] = {0.001,     0.0015,     0.025,       0.1,      1.125,     99999.875,
                           999999.5,  999999.875, 999999.9995, 123456.5, 123456.25, 12345.125,
                           100000.5,  1000.0005,  0.0001,      0.00125,  -41.2,     -0.001,
                           -999999.5, 7e5,        1.2e5,       120000.1, 5e-4,      0.0005};
  for (double v : values) EXPECT_EQ(viaFormatG(v), viaPrintf(v)) << v;
  // The step grows with k, about 2 percent at a time, so small values are covered densely and
  // large ones cheaply.
  for (int64_t k = 1; k < 2000000; k += 1 + k / 50) {
    for (double scale : {1000.0, 8.0, 100.0}) {
      double v = static_cast<double>(k) / scale;
      ASSERT_EQ(viaFormatG(v), viaPrintf(v)) << k << "/" << scale;
      // Over 1000 this runs from 999999 to 999999.999, where rounding from 999999.5 on carries to
      // 1e+06; over 8 or 100 it is already beyond 1e6.
      double big = static_cast<double>(999999000 + k % 1000) / scale;
      ASSERT_EQ(viaFormatG(big), viaPrintf(big)) << big;
    }
  }
}

TEST(FormatG, RatiosMatchPrintfOfTheirQuotient) {
  // formatRatioG against "%g" of the division it stands for: counts that
  // divide 1000 (the integer path) and others, sums of every size and sign.
  const int64_t counts[] = {1, 2, 3, 4, 5, 7, 8, 10, 16, 25, 40, 125, 999, 1000, 1001, 1024};
  std::mt19937_64 random(77);
  for (int64_t count : counts) {
    for (int64_t sum = -2000; sum <= 2000; ++sum) {
      char text[kFormatGCapacity];
      std::string got(text, formatRatioG(sum, count, text));
      ASSERT_EQ(got, viaPrintf(static_cast<double>(sum) / static_cast<double>(count)))
          << sum << "/" << count;
    }
    for (int i = 0; i < 20000; ++i) {
      int64_t sum = static_cast<int64_t>(random() >> (random() % 64));
      if (i % 2) sum = -sum;
      // Puts the ratio near 1e6, where n reaches its limit of 10^9. With count 8 and a draw of
      // 1000, sum is 8000000 and n = 8000000 * 125 = 10^9, which goes to formatG.
      if (i % 5 == 0) sum = (999999000 + static_cast<int64_t>(random() % 2000)) * count / 1000;
      char text[kFormatGCapacity];
      std::string got(text, formatRatioG(sum, count, text));
      ASSERT_EQ(got, viaPrintf(static_cast<double>(sum) / static_cast<double>(count)))
          << sum << "/" << count;
    }
  }
  char text[kFormatGCapacity];
  // INT64_MIN has no positive int64_t counterpart; the unsigned magnitude is 2^63, too large for
  // the integer path.
  EXPECT_EQ(std::string(text, formatRatioG(INT64_MIN, 1, text)), viaPrintf(-9223372036854775808.0));
}

}  // namespace
