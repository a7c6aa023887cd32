/*
 * Compares appendDecimal with snprintf for small widths and for values up to both ends of the long
 * long range.
 */
#include "text/decimal.h"

#include <climits>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Decimal, WritesLikePrintfZeroPadded) {
  const long long values[] = {0, 7, -5, 12, 123, -123, 1000000, LLONG_MAX, LLONG_MIN, INT_MIN};
  for (int width : {0, 1, 2, 3, 4}) {
    for (long long v : values) {
      char expected[64];
      snprintf(expected, sizeof expected, "%0*lld", width, v);
      // Starting from "x" shows that earlier text is kept.
      std::string text = "x";
      appendDecimal(&text, v, width);
      EXPECT_EQ(text, std::string("x") + expected) << v << " " << width;
    }
  }
}

}  // namespace
