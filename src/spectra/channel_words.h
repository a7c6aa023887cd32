#pragma once

// How the channel values and the range sums read a channel word, shared by
// channel_values.cc and range_sums.cc (not for other callers).

#include <cmath>
#include <cstdint>

// Sums of up to 2^64 64-bit values, more than any spectrum held in memory,
// cannot overflow this type.
__extension__ typedef __int128 WideSum;

inline int64_t saturate(WideSum sum) {
  if (sum > INT64_MAX) return INT64_MAX;
  if (sum < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(sum);
}

// One channel word read: a whole value, or a fractional one.
struct WordValue {
  bool whole = true;
  int64_t integer = 0;
  double real = 0.0;
};

// The value of the word [p, end) (p at a word byte, end past its last), as
// ChannelValues::parse() reads it.
WordValue channelValue(const char* p, const char* end);

// A sum of doubles with Neumaier's compensation: `low` keeps what the
// rounding of `high` lost, so long sums and cancelling terms stay accurate to
// the last bits of the result.
struct CompensatedSum {
  double high = 0.0;
  double low = 0.0;

  void add(double x) {
    double t = high + x;
    if (std::fabs(high) >= std::fabs(x)) {
      low += (high - t) + x;
    } else {
      low += (x - t) + high;
    }
    high = t;
  }
  void add(const CompensatedSum& other) {
    add(other.high);
    low += other.low;
  }
  // An infinite term (or a sum past the double range) leaves `low` NaN,
  // since inf - inf is; the sum is then `high` itself (inf, -inf, or NaN
  // when both infinities were added).
  double value() const { return std::isfinite(high) ? high + low : high; }
};
