#include "spectra/channel_values.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "spectra/range_sums.h"
#include "text/chars.h"

namespace {

std::vector<int64_t> parsed(const std::string& text) {
  ChannelValues values;
  values.parse(text);
  std::vector<int64_t> result;
  for (int64_t i = 0; i < values.count(); ++i) result.push_back(values.value(i));
  return result;
}

// Every channel as a double, fractional channels included.
std::vector<double> realValues(const std::string& text) {
  ChannelValues values;
  values.parse(text);
  std::vector<double> result;
  for (int64_t i = 0; i < values.count(); ++i) result.push_back(values.realValue(i));
  return result;
}

std::vector<double> smoothed(const std::string& text, int width) {
  ChannelValues values;
  values.parse(text);
  values.smooth(width);
  std::vector<double> result;
  for (int64_t i = 0; i < values.count(); ++i) result.push_back(values.smoothed(i));
  return result;
}

TEST(ChannelValues, ParsesWordsAsPercentI) {
  EXPECT_EQ(parsed(" 12\t010\n0x1F +5 -3 1e "), (std::vector<int64_t>{12, 8, 31, 5, -3, 1}));
  EXPECT_EQ(parsed("abc 4 - 0x 09"), (std::vector<int64_t>{0, 4, 0, 0, 0}));
  EXPECT_EQ(parsed("99999999999999999999 -99999999999999999999"),
            (std::vector<int64_t>{INT64_MAX, INT64_MIN}));
  EXPECT_EQ(parsed("999999999999999999 -999999999999999999 9223372036854775807 "
                   "9223372036854775808 -9223372036854775808 123456789012345678x"),
            (std::vector<int64_t>{999999999999999999, -999999999999999999, INT64_MAX, INT64_MAX,
                                  INT64_MIN, 123456789012345678}));
  EXPECT_EQ(parsed("+-5 -0x10 5abc 00012 -09 \\ \x80 0 -0 0x 0X1f 0x1.8 0x1e3 1.x"),
            (std::vector<int64_t>{0, -16, 5, 10, 0, 0, 0, 0, 0, 0, 31, 1, 483, 1}));
  EXPECT_EQ(parsed(""), std::vector<int64_t>{});
  EXPECT_EQ(parsed(" \t "), std::vector<int64_t>{});
}

TEST(ChannelValues, ReadsFractionsAndExponentsAsRealNumbers) {
  // "%i" read 0.113 as 0 and 1.5 as 1; a decimal number with a fraction or an
  // exponent is read as strtod reads it. Whole ones stay exact integers.
  ChannelValues values;
  values.parse(
      "15627.0 1e3 -2.5E+2 0.113158 .5 -.25 +1.5 010.5 7 1.5abc 2e-1x 1e400 -1e400 "
      "1e-400 9.3e18 -9223372036854775808.0");
  EXPECT_TRUE(values.hasFractions());
  std::vector<int64_t> whole{15627, 1000, -250, 0, 0, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, INT64_MIN};
  std::vector<double> real{
      15627, 1000, -250, 0.113158, 0.5,       -0.25, 1.5,    10.5,
      7,     1.5,  0.2,  HUGE_VAL, -HUGE_VAL, 0.0,   9.3e18, -9223372036854775808.0};
  ASSERT_EQ(values.count(), static_cast<int64_t>(whole.size()));
  for (size_t i = 0; i < whole.size(); ++i) {
    EXPECT_EQ(values.value(static_cast<int64_t>(i)), whole[i]) << i;
    EXPECT_EQ(values.realValue(static_cast<int64_t>(i)), real[i]) << i;
  }
  values.parse("15627.0 28042.0 1e3");
  EXPECT_FALSE(values.hasFractions());
  EXPECT_EQ(realValues("1 0.5"), (std::vector<double>{1, 0.5}));
}

TEST(ChannelValues, ParsesEveryChannel) {
  std::string text;
  for (int i = 1; i <= 50000; ++i) text += std::to_string(i) + " ";
  std::vector<int64_t> values = parsed(text);
  ASSERT_EQ(values.size(), 50000u);
  EXPECT_EQ(values.back(), 50000);
  // A shorter spectrum after a longer one, and a limit.
  ChannelValues reused;
  reused.parse(text);
  reused.parse("4 5 6", 2);
  EXPECT_EQ(reused.count(), 2);
  EXPECT_EQ(reused.value(1), 5);
  reused.parse(text + text, 60000);
  EXPECT_EQ(reused.count(), 60000);
  EXPECT_EQ(reused.value(59999), 10000);
}

TEST(ChannelValues, SmoothingWindows) {
  struct Case {
    std::string text;
    int width;
    std::vector<double> expected;
  } cases[] = {
      {"1 2 3 4", 3, {1.5, 2, 3, 3.5}},
      {"1 2 3 4 5", 4, {2, 2.5, 3.5, 4, 4.5}},  // even: one more towards higher channels
      {"1 3", 2, {2, 3}},
      {"7", 3, {7}},
      {"1 2 3", 10, {2, 2, 2}},
      {"1 2 3", 2147483647, {2, 2, 2}},
      {"10 20 30 40 50 60 70", 5, {20, 25, 30, 40, 50, 55, 60}},
      {"10 20 30 40 50 60 70", 6, {25, 30, 35, 45, 50, 55, 60}},
      {"5 6 7", 3, {5.5, 6, 6.5}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(smoothed(c.text, c.width), c.expected) << c.text << " / " << c.width;
  }
}

TEST(ChannelValues, AveragesAreTheDivisionOfTheWindowSum) {
  // Every average of random whole spectra, from prefix sums (moderate
  // values) or from the running sum (values near the 64-bit range), against
  // the window summed on the spot.
  std::mt19937_64 random(11);
  for (int round = 0; round < 300; ++round) {
    const int n = 1 + static_cast<int>(random() % 200);
    const int width = 2 + static_cast<int>(random() % (round % 3 ? 9 : 300));
    const int64_t scale = round % 4 == 0 ? INT64_MAX / (width + 2) : 1000000;
    std::vector<int64_t> v;
    std::string text;
    for (int i = 0; i < n; ++i) {
      v.push_back(static_cast<int64_t>(random() % static_cast<uint64_t>(scale)) - scale / 3);
      text += std::to_string(v.back()) + " ";
    }
    std::vector<double> got = smoothed(text, width);
    const int below = (width - 1) / 2, above = width / 2;
    for (int j = 0; j < n; ++j) {
      int l = std::max(j - below, 0), r = std::min(j + above, n - 1);
      __extension__ __int128 sum = 0;
      for (int i = l; i <= r; ++i) sum += v[i];
      ASSERT_EQ(got[j], static_cast<double>(sum) / (r - l + 1)) << n << " " << width << " " << j;
    }
  }
}

TEST(ChannelValues, SmoothingSumsDoNotWrap) {
  std::vector<double> values = smoothed("9223372036854775807 9223372036854775807", 2);
  EXPECT_EQ(values[0], 9223372036854775807.0);
  values = smoothed("2147483647 2147483647 2147483647", 3);
  EXPECT_EQ(values[1], 2147483647.0);
  // Either side of the magnitude where the sum switches to the wide type.
  values = smoothed("2251799813685247 2251799813685247 -2251799813685247", 2);
  EXPECT_EQ(values[0], 2251799813685247.0);
  EXPECT_EQ(values[1], 0.0);
  values = smoothed("2251799813685248 2251799813685248 -2251799813685248", 2);
  EXPECT_EQ(values[0], 2251799813685248.0);
  EXPECT_EQ(values[1], 0.0);
}

TEST(ChannelValues, RealMovingAveragesMatchDirectSums) {
  // Every window of a fractional spectrum against its sum taken directly in
  // long double, over lengths and widths around the block size, with large
  // values that cancel (a running sum that adds and subtracts drifts there).
  // The reference keeps the large whole values apart (exact in 64 bits).
  for (int n : {1, 2, 3, 7, 16, 33, 1000}) {
    std::string text;
    std::vector<double> small;
    std::vector<int64_t> large;
    for (int i = 0; i < n; ++i) {
      int64_t big = (i % 7 == 3) ? 1000000000000000 : (i % 7 == 4 ? -1000000000000000 : 0);
      char word[40];
      std::snprintf(word, sizeof word, "%.17g ", 0.1 * (i % 5) + 0.013);
      double fraction = std::strtod(word, nullptr);
      if (big != 0) std::snprintf(word, sizeof word, "%lld ", static_cast<long long>(big));
      text += word;
      small.push_back(big != 0 ? 0.0 : fraction);
      large.push_back(big);
    }
    for (int width : {2, 3, 4, 5, 7, 8, 16, 17, 999, 1000, 1001, 5000}) {
      ChannelValues values;
      values.parse(text);
      ASSERT_TRUE(values.hasFractions());
      values.smooth(width);
      const int below = (width - 1) / 2, above = width / 2;
      for (int j = 0; j < n; ++j) {
        int l = std::max(j - below, 0), r = std::min(j + above, n - 1);
        long double fractions = 0;
        int64_t whole = 0;
        for (int i = l; i <= r; ++i) {
          fractions += small[i];
          whole += large[i];
        }
        double expected = static_cast<double>((whole + fractions) / (r - l + 1));
        EXPECT_NEAR(values.smoothed(j), expected, 1e-12 * (std::fabs(expected) + 1))
            << n << " " << width << " " << j;
      }
    }
  }
}

TEST(ChannelValues, WidthOfOneOrLessLeavesAveragesAlone) {
  for (int width : {1, 0, -5}) {
    ChannelValues values;
    values.parse("1 2 3");
    values.smooth(3);
    values.parse("7 8 9");
    values.smooth(width);
    EXPECT_EQ(values.smoothed(0), 1.5) << width;
  }
}

TEST(ChannelValues, IntegrationRanges) {
  ChannelValues values;
  std::string text;
  for (int i = 1; i <= 100; ++i) text += std::to_string(i) + " ";
  values.parse(text);
  struct Case {
    Interval range;
    IntegrationValue::Kind kind;
    int64_t sum;
  } cases[] = {
      {{5, 5}, IntegrationValue::Kind::Integer, 5},
      {{1, 3}, IntegrationValue::Kind::Integer, 6},
      {{0, 2}, IntegrationValue::Kind::Integer, 3},
      {{-2147483647 - 1, 1}, IntegrationValue::Kind::Integer, 1},
      {{99, 2147483647}, IntegrationValue::Kind::Integer, 199},
      {{200, 300}, IntegrationValue::Kind::None, 0},
      {{-5, 0}, IntegrationValue::Kind::None, 0},
  };
  for (const Case& c : cases) {
    IntegrationValue v = values.integrate(c.range, false);
    EXPECT_EQ(v.kind, c.kind) << c.range.lower << ":" << c.range.upper;
    EXPECT_EQ(v.integer, c.sum) << c.range.lower << ":" << c.range.upper;
  }
  values.parse("");
  EXPECT_EQ(values.integrate({1, 1}, false).kind, IntegrationValue::Kind::None);
}

TEST(ChannelValues, IntegrationOfSmoothedValuesAndLargeCounts) {
  ChannelValues values;
  values.parse("5 6 7");
  values.smooth(3);
  IntegrationValue v = values.integrate({1, 2}, true);
  EXPECT_EQ(v.kind, IntegrationValue::Kind::Real);
  EXPECT_EQ(v.real, 11.5);
  values.parse("2147483647 2147483647 9223372036854775807 1");
  EXPECT_EQ(values.integrate({1, 2}, false).integer, 4294967294);
  EXPECT_EQ(values.integrate({1, 4}, false).integer, INT64_MAX);  // saturated
  values.parse("-9223372036854775807 -9");
  EXPECT_EQ(values.integrate({1, 2}, false).integer, INT64_MIN);
}

TEST(ChannelValues, IntegrationWithFractionalChannels) {
  ChannelValues values;
  values.parse("0.1 0.2 3 4 1e20 -1e20 0.3");
  struct Case {
    Interval range;
    IntegrationValue::Kind kind;
    double sum;
  } cases[] = {
      {{3, 4}, IntegrationValue::Kind::Integer, 7},  // only whole channels: exact
      {{1, 2}, IntegrationValue::Kind::Real, 0.1 + 0.2},
      {{1, 4}, IntegrationValue::Kind::Real, 7.3},
      {{4, 7}, IntegrationValue::Kind::Real, 4.3},  // 1e20 and -1e20 are whole: exact
      {{8, 9}, IntegrationValue::Kind::None, 0},
  };
  for (const Case& c : cases) {
    IntegrationValue v = values.integrate(c.range, false);
    EXPECT_EQ(v.kind, c.kind) << c.range.lower << ":" << c.range.upper;
    if (c.kind == IntegrationValue::Kind::Real) {
      EXPECT_DOUBLE_EQ(v.real, c.sum) << c.range.lower;
    }
    if (c.kind == IntegrationValue::Kind::Integer) {
      EXPECT_EQ(v.integer, 7);
    }
  }
  // Infinite channels (1e400 reads as inf) give an infinite sum, not NaN;
  // both infinities together give NaN.
  values.parse("1 0.5 1e400 2");
  EXPECT_EQ(values.integrate({1, 4}, false).real, HUGE_VAL);
  values.parse("-1e400 0.5 3");
  EXPECT_EQ(values.integrate({1, 3}, false).real, -HUGE_VAL);
  values.smooth(2);
  EXPECT_EQ(values.smoothed(0), -HUGE_VAL);
  EXPECT_EQ(values.smoothed(1), 1.75);
  values.parse("1e400 -1e400");
  EXPECT_TRUE(std::isnan(values.integrate({1, 2}, false).real));
  SpectrumText block;
  const std::string raw = "7 1e400\\\n 0.5\n";
  size_t length = 0;
  ASSERT_TRUE(block.viewBlock(raw, BlockOrigin::SpecFile, &length));
  EXPECT_EQ(TextRangeSums(&block).sum({1, 3}).real, HUGE_VAL);
  // Cancelling fractions: the compensated sum keeps the small part.
  values.parse("1e16 0.5 -1e16 0.25 1.5e16 -1.5e16");
  EXPECT_EQ(values.integrate({1, 6}, false).real, 0.75);
}

// Spectrum texts as they come: mostly counts of one to eight digits, with
// runs of every other kind of word the rules read (octal, hexadecimal,
// signed, real, junk, longer numbers) and every kind of whitespace.
std::string randomSpectrum(std::mt19937_64& random, int words, int oddOneIn) {
  // clang-format off
  static const char* odd[] = {"010", "0x1F", "-3", "+7", "15627.0", "0.113158", "1e3", "1.5e-2",
                              "abc", "12x", "-", "00", "123456789", "99999999999999999999",
                              "999999999999999999", "-0", ".5", "0X", "1e400"};
  // clang-format on
  static const char* blanks[] = {" ", " ", " ", "  ", "\t", "\r\n", "\n "};
  std::string text;
  const int digits = 1 + static_cast<int>(random() % 8);
  for (int w = 0; w < words; ++w) {
    if (oddOneIn > 0 && random() % oddOneIn == 0) {
      text += odd[random() % (sizeof odd / sizeof odd[0])];
    } else {
      std::string word = std::to_string(random()).substr(0, 1 + random() % digits);
      if (word[0] == '0') word.resize(1);
      text += word;
    }
    text += blanks[random() % (w % 3 == 0 ? 7 : 1)];
  }
  return text;
}

TEST(ChannelValues, BlockKernelAgreesWithWordByWordReading) {
  // Each word read on its own (fewer bytes than the kernel takes) against
  // the same word inside a long text, with and without a limit.
  std::mt19937_64 random(99);
  for (int round = 0; round < 1500; ++round) {
    const int words = static_cast<int>(random() % 400);
    std::string text = randomSpectrum(random, words, round % 3 == 0 ? 0 : 1 + round % 40);
    const int64_t limit = round % 4 == 0 ? static_cast<int64_t>(random() % 300) : kAllChannels;
    ChannelValues values;
    values.parse(text, limit);
    ChannelValues one;
    int64_t index = 0;
    bool fractions = false;
    for (size_t i = 0; i < text.size() && index < limit;) {
      while (i < text.size() && isSpace(text[i])) ++i;
      size_t j = i;
      while (j < text.size() && !isSpace(text[j])) ++j;
      if (j == i) break;
      one.parse(text.substr(i, j - i));
      ASSERT_LT(index, values.count()) << text;
      ASSERT_EQ(values.value(index), one.value(0)) << text.substr(i, j - i);
      double a = values.realValue(index), b = one.realValue(0);
      ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0) << text.substr(i, j - i);
      fractions = fractions || one.hasFractions();
      ++index;
      i = j;
    }
    EXPECT_EQ(values.count(), index) << text;
    EXPECT_EQ(values.hasFractions(), fractions) << text;
  }
}

// A spectrum text as the raw text of a block: each of its line feeds and
// some of its blanks become a continuation ("\\\n", "\\\r\n"), so that
// pieces end right after a word, after whitespace and after a CR, and start
// with a word or with whitespace.
std::string asBlock(const std::string& text, std::mt19937_64& random) {
  std::string raw;
  for (char c : text) {
    if (c == '\n') {
      raw += random() % 4 ? "\\\n" : "\\\r\n";
    } else if (c == ' ' && random() % 6 == 0) {
      raw += random() % 2 ? "\\\n " : "\\\n";
    } else {
      raw.push_back(c);
    }
  }
  return raw;
}

TEST(TextRangeSums, AgreeWithTheIntegrationOfParsedValues) {
  // Ranges in every order, overlapping, cut at either end or outside the
  // spectrum, over blocks with and without words the digit sum cannot take,
  // pieces of every length (words and spans across 64-byte masks, line
  // breaks and the cut backslashes).
  std::mt19937_64 random(5);
  for (int round = 0; round < 1500; ++round) {
    const int words = static_cast<int>(random() % 300);
    const std::string buffer =
        asBlock(randomSpectrum(random, words, round % 2 ? 0 : 1 + round % 60), random) + "\n";
    SpectrumText block;
    size_t length = 0;
    ASSERT_TRUE(block.viewBlock(buffer, BlockOrigin::SpecFile, &length)) << buffer;
    ASSERT_EQ(length, buffer.size() - 1) << buffer;
    const std::string text(block.assembled());
    std::vector<Interval> ranges;
    for (int r = 0; r < 1 + round % 5; ++r) {
      int lower = static_cast<int>(random() % 320) - 10;
      int upper = lower + static_cast<int>(random() % 200) - 20;
      ranges.push_back({lower, upper});
    }
    if (round % 7 == 0) ranges.push_back({-2147483647 - 1, 2147483647});
    int highest = 0;
    for (const Interval& r : ranges) highest = std::max(highest, r.upper);
    ChannelValues values;
    values.parse(text, highest);
    TextRangeSums sums(&block);
    for (const Interval& r : ranges) {
      IntegrationValue want = values.integrate(r, false);
      IntegrationValue got = sums.sum(r);
      ASSERT_EQ(static_cast<int>(got.kind), static_cast<int>(want.kind))
          << r.lower << ":" << r.upper << " of " << buffer;
      ASSERT_EQ(got.integer, want.integer) << r.lower << ":" << r.upper << " of " << buffer;
      ASSERT_EQ(std::memcmp(&got.real, &want.real, sizeof got.real), 0)
          << r.lower << ":" << r.upper << " of " << buffer;
    }
  }
}

}  // namespace
