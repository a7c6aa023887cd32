/*
 * Pins down how the number readers treat prefixes, signs, trailing text and values out of range.
 * Most tests walk a table of texts with the expected outcome. For the readers that advance a view,
 * the table also holds the text that must remain, which shows where reading stopped and that a
 * failure consumes nothing. The scan number test also feeds the digit accumulator directly, up to
 * the edge of the int range and one digit beyond.
 */
#include "text/number_scan.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(NumberScan, ReadsLikePercentI) {
  // A sign must be followed directly by a digit, so "- 5" fails and stays whole. "09" succeeds
  // with 0 because 9 is no octal digit and ends the number. The 64-bit limits appear both exactly
  // and exceeded, as the two take different paths to the same value.
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
    const char* rest;
  } cases[] = {
      {"10", true, 10, ""},
      {"010", true, 8, ""},
      {"0x10", true, 16, ""},
      {"0X1f,", true, 31, ","},
      {"09", true, 0, "9"},
      {"08", true, 0, "8"},
      {"0x", true, 0, ""},  // scanf takes the prefix even without a digit
      {"0xg", true, 0, "g"},
      {"-0X:2", true, 0, ":2"},
      {" \t+5:7", true, 5, ":7"},
      {"-3:2", true, -3, ":2"},
      {"12.7", true, 12, ".7"},
      {"1e3", true, 1, "e3"},
      {"-0", true, 0, ""},
      {"9223372036854775807", true, INT64_MAX, ""},
      {"9223372036854775808", true, INT64_MAX, ""},
      {"-9223372036854775808", true, INT64_MIN, ""},
      {"-99999999999999999999x", true, INT64_MIN, "x"},
      {"", false, 0, ""},
      {"x", false, 0, "x"},
      {"- 5", false, 0, "- 5"},
      {"+", false, 0, "+"},
      {" ", false, 0, " "},
  };
  for (const Case& c : cases) {
    std::string_view in = c.text;
    int64_t value = -123;
    EXPECT_EQ(scanInteger(&in, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    // Checked for failures too, where the rest must equal the full input.
    EXPECT_EQ(in, c.rest) << c.text;
  }
}

// List numbers: a leading zero is no octal prefix, "0x" stays hex, and the
// value saturates at the int range.
TEST(NumberScan, ListNumbers) {
  // 4294967297 is 2^32 + 1: cut down to 32 bits it would read as 1, so this row tells saturation
  // from plain truncation.
  struct Case {
    const char* text;
    bool ok;
    int value;
    const char* rest;
  };
  const Case cases[] = {
      {"010", true, 10, ""},
      {"08:9", true, 8, ":9"},
      {" -007x", true, -7, "x"},
      {"0", true, 0, ""},
      {"0x1f", true, 31, ""},
      {"0x", true, 0, ""},
      {"4294967297", true, INT_MAX, ""},
      {"-4294967297", true, INT_MIN, ""},
      {"x", false, 0, "x"},
  };
  for (const Case& c : cases) {
    std::string_view in = c.text;
    int value = -123;
    EXPECT_EQ(scanListInt(&in, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    EXPECT_EQ(in, c.rest) << c.text;
  }
}

TEST(NumberScan, AtoiAndAtof) {
  EXPECT_EQ(atoiValue("  -12abc"), -12);
  EXPECT_EQ(atoiValue("+7"), 7);
  EXPECT_EQ(atoiValue("abc"), 0);
  EXPECT_EQ(atoiValue(""), 0);
  EXPECT_EQ(atoiValue("010"), 10);  // atoi is decimal only
  // Decimal reading stops at the "x", leaving just the 0 before it.
  EXPECT_EQ(atoiValue("0x10"), 0);
  EXPECT_EQ(atoiValue("99999999999"), INT_MAX);
  EXPECT_EQ(atoiValue("-99999999999"), INT_MIN);
  EXPECT_DOUBLE_EQ(atofValue(" 2.5e1x"), 25.0);
  EXPECT_DOUBLE_EQ(atofValue("x"), 0.0);
}

TEST(NumberScan, WholeNumbersOnly) {
  struct Case {
    const char* text;
    bool ok;
    int value;
  } cases[] = {
      {"94", true, 94},
      {" -7 ", true, -7},
      {"+3", true, 3},
      {"010", true, 10},
      {"99999999999", true, INT_MAX},
      {"abc", false, 0},
      {"94x", false, 0},
      {"", false, 0},
      {"-", false, 0},
      {"1 2", false, 0},
      {"0x10", false, 0},
      {"1.5", false, 0},
  };
  for (const Case& c : cases) {
    // No row expects this value, so finding it after a failed call shows that the call stored
    // nothing.
    int value = -12345;
    EXPECT_EQ(wholeInt(c.text, &value), c.ok) << c.text;
    EXPECT_EQ(value, c.ok ? c.value : -12345) << c.text;
  }
  double real = 0;
  EXPECT_TRUE(wholeReal(" 2.5e1 ", &real));
  EXPECT_EQ(real, 25.0);
  // "1e" has an exponent mark without digits and "1,5" a comma, so in both strtod stops after the
  // 1 and the rest makes the text fail.
  for (const char* bad : {"", "x", "1e", "2.5 x", "1,5"})
    EXPECT_FALSE(wholeReal(bad, &real)) << bad;
}

}  // namespace

// Scan numbers: a sign and decimal digits whose value fits an int; a longer
// number is none (no saturation), and the text may hold more after it.
TEST(NumberScan, ScanNumbers) {
  // "0x10" begins with a scan number because the digit run is just "0"; there is no hexadecimal
  // prefix here. The limits differ by sign: 2147483648 fails, but -2147483648 passes.
  struct Case {
    const char* text;
    bool begins;
  };
  const Case cases[] = {
      {"12 ascan", true},
      {"  -3", true},
      {"+7x", true},
      {"2147483647", true},
      {"-2147483648", true},
      {"2147483648", false},
      {"-2147483649", false},
      {"99999999999999999999", false},
      {"", false},
      {"-", false},
      {"x1", false},
      {"0x10", true},
  };
  for (const Case& c : cases) EXPECT_EQ(beginsWithScanNumber(c.text), c.begins) << c.text;
  ScanNumberDigits digits(/*negative=*/true);
  // Digits go in without their sign, and the running value stays within the negative limit of
  // 2147483648 after every one of them.
  for (char c : std::string_view("2147483648")) ASSERT_TRUE(digits.add(c - '0'));
  EXPECT_EQ(digits.value(), INT_MIN);
  // Even a zero multiplies the value by ten, to 21474836480, which is past the limit.
  EXPECT_FALSE(digits.add(0));
}
