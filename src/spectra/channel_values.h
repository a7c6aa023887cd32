#pragma once

// The parsed channel values of a spectrum with their moving averages
// (ChannelValues), and the integration of channel ranges over them.
//
// Channel numbers are counted from 1 as the user sees them (-Pr, -PI, row
// output); channel c is word c of the spectrum text and index c - 1 of the
// value arrays. A spectrum has any number of channels: the arrays grow with
// the longest spectrum met and are reused for every later one.

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "text/range_list.h"

// Parse limit meaning every channel of the text.
constexpr int64_t kAllChannels = INT64_MAX;

// The value of one integration range: none (no channel of the range exists),
// an integer sum (every channel of the range holds a whole number), or a
// double sum (moving averages, or a channel with a fractional value).
struct IntegrationValue {
  enum class Kind { None, Integer, Real };
  Kind kind = Kind::None;
  int64_t integer = 0;
  double real = 0.0;
};

// The channel values of the current spectrum.
//
// A word is read as scanf's "%i" reads it (octal after a leading 0,
// hexadecimal after 0x, saturating at the 64-bit range), except that a
// decimal number that goes on with a fraction or an exponent ("0.113",
// "1.5e3", ".5") is read as a real number, as strtod reads it. A real number
// that is whole and inside the 64-bit range ("15627.0", "1e3") counts as that
// integer; any other is a fractional channel. A word with no number at its
// start counts as 0.
class ChannelValues {
 public:
  // Parses the first `limit` words of `text` (all of them with kAllChannels);
  // later words are ignored.
  void parse(std::string_view text, int64_t limit = kAllChannels);

  // Makes the moving averages over `width` channels (window from
  // j - (width-1)/2 to j + width/2, cut to the channels that exist) ready for
  // smoothed(). Nothing happens for a width of 1 or less. REQUIRES: parse()
  // was called.
  void smooth(int width);

  int64_t count() const { return count_; }
  // Whether some channel holds a fractional value.
  bool hasFractions() const { return !fractions_.empty(); }
  // The whole value of a channel; 0 for a fractional channel.
  int64_t value(int64_t index) const { return values_[index]; }
  // The value of a channel as a double, whole or fractional.
  double realValue(int64_t index) const;
  // The moving average of a channel. Whole channels of moderate size (the
  // common case) keep prefix sums, and an average is formed only when it is
  // asked for: a walk that writes every n-th channel divides only for those.
  double smoothed(int64_t index) const {
    return fromPrefixSums_ ? windowAverage(index) : smoothed_[index];
  }
  // Whether every smoothed(i) is the division of a whole window sum by its
  // channel count, as window(i) gives them (then a formatter can work on the
  // integers: formatRatioG).
  bool averagesOfWholeSums() const { return fromPrefixSums_; }
  // REQUIRES: averagesOfWholeSums().
  void window(int64_t index, int64_t* sum, int64_t* count) const {
    const int64_t low = std::max<int64_t>(index - below_, 0);
    const int64_t high = std::min<int64_t>(index + above_, smoothedCount_ - 1);
    *sum = prefixSums_[high + 1] - prefixSums_[low];
    *count = high - low + 1;
  }

  // Sum over the channels low..high (1-based, cut to 1..count()): of the
  // values, or of the moving averages when `useSmoothed`. None when no
  // channel of the range exists. An integer sum beyond the 64-bit range is
  // saturated. A range holding a fractional channel gives a Real sum, in
  // which the whole values are added exactly and the fractional ones with a
  // compensated sum.
  IntegrationValue integrate(Interval range, bool useSmoothed) const;

 private:
  struct Fraction {
    int64_t index;
    double value;
  };
  // Makes room for `channels` values (growing, never shrinking).
  void reserve(int64_t channels);
  bool parseWordByWord(const char** at, const char* end, const char* resume, int64_t most,
                       int64_t* counted, uint64_t* largestSoFar);
  void smoothWhole(int width);
  void smoothReal(int width);
  double windowAverage(int64_t index) const {
    int64_t sum, count;
    window(index, &sum, &count);
    return static_cast<double>(sum) / static_cast<double>(count);
  }

  std::unique_ptr<int64_t[]> values_;
  int64_t capacity_ = 0;
  int64_t count_ = 0;
  uint64_t largestMagnitude_ = 0;    // of the whole values
  std::vector<Fraction> fractions_;  // the fractional channels, by index
  // The moving averages as prefix sums (prefixSums_[i]: the sum of the first
  // i values) and the window, or (fromPrefixSums_ false) all of them in
  // smoothed_, with the scratch of the real ones; grown like values_.
  bool fromPrefixSums_ = false;
  int64_t below_ = 0, above_ = 0, smoothedCount_ = 0;
  std::vector<int64_t> prefixSums_;
  std::vector<double> smoothed_;
  std::vector<double> reals_;
  std::vector<double> blockSums_;
};
