#include "spectra/reduction.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<int64_t> parsed(const std::string& text) {
  ChannelValues values;
  values.parse(text);
  std::vector<int64_t> result;
  for (int i = 0; i < values.count(); ++i) result.push_back(values.value(i));
  return result;
}

std::vector<double> smoothed(const std::string& text, int width) {
  ChannelValues values;
  values.parse(text);
  values.smooth(width);
  std::vector<double> result;
  for (int i = 0; i < values.count(); ++i) result.push_back(values.smoothed(i));
  return result;
}

TEST(ChannelValues, ParsesWordsAsPercentI) {
  EXPECT_EQ(parsed(" 12.7\t010\n0x1F +5 -3 1e3 "), (std::vector<int64_t>{12, 8, 31, 5, -3, 1}));
  EXPECT_EQ(parsed("abc 4 - 0x 09"), (std::vector<int64_t>{0, 4, 0, 0, 0}));
  EXPECT_EQ(parsed("99999999999999999999 -99999999999999999999"),
            (std::vector<int64_t>{INT64_MAX, INT64_MIN}));
  EXPECT_EQ(parsed("999999999999999999 -999999999999999999 9223372036854775807 "
                   "9223372036854775808 -9223372036854775808 123456789012345678x"),
            (std::vector<int64_t>{999999999999999999, -999999999999999999, INT64_MAX,
                                  INT64_MAX, INT64_MIN, 123456789012345678}));
  EXPECT_EQ(parsed("+-5 -0x10 5abc 00012 -09 \\ \x80 0 -0 0.5 0x 0X1f"),
            (std::vector<int64_t>{0, -16, 5, 10, 0, 0, 0, 0, 0, 0, 0, 31}));
  EXPECT_EQ(parsed(""), std::vector<int64_t>{});
  EXPECT_EQ(parsed(" \t "), std::vector<int64_t>{});
}

TEST(ChannelValues, ParsesAtMost4096Channels) {
  std::string text;
  for (int i = 1; i <= 5000; ++i) text += std::to_string(i) + " ";
  std::vector<int64_t> values = parsed(text);
  ASSERT_EQ(values.size(), 4096u);
  EXPECT_EQ(values.back(), 4096);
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

TEST(Reduction, ModeSelection) {
  struct Case {
    int roiFrom, roiTo, everyNth, smoothWidth;
    bool rows;
    ReductionMode mode;
  } cases[] = {
      {-1, -1, 1, -1, false, ReductionMode::WholeText},
      {0, 5, 1, -1, false, ReductionMode::WholeText},
      {-3, 5, 1, 1, false, ReductionMode::WholeText},
      {5, 1, 2, 3, true, ReductionMode::Suppressed},
      {1, 0, 1, -1, false, ReductionMode::Suppressed},
      {-1, -1, 1, 2, true, ReductionMode::SmoothedWalk},
      {2, 3, 1, 3, false, ReductionMode::SmoothedWalk},
      {3, 3, 1, -1, false, ReductionMode::RegionSpan},
      {3, 5, 1, 1, true, ReductionMode::WordWalk},
      {3, 5, 2, -1, false, ReductionMode::WordWalk},
      {-1, -1, 2, -1, false, ReductionMode::WordWalk},
      {-1, -1, 1, -1, true, ReductionMode::WordWalk},
  };
  for (const Case& c : cases) {
    SpectrumOptions s;
    s.roiFrom = c.roiFrom;
    s.roiTo = c.roiTo;
    s.everyNth = c.everyNth;
    s.smoothWidth = c.smoothWidth;
    if (c.rows) s.layout = SpectrumLayout::Rows;
    EXPECT_EQ(chooseReductionMode(s), c.mode)
        << c.roiFrom << " " << c.roiTo << " " << c.everyNth << " " << c.smoothWidth;
  }
}

}  // namespace
