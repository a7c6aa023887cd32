#include "spectra/channel_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "spectra/channel_words.h"
#include "text/chars.h"
#include "text/number_scan.h"
#include "text/short_decimals.h"

namespace {

bool isExponentStart(const char* d, const char* end) {
  if (d == end || (*d != 'e' && *d != 'E')) return false;
  ++d;
  if (d != end && (*d == '+' || *d == '-')) ++d;
  return d != end && isDigit(*d);
}

// A decimal number that goes on with a fraction or an exponent, starting at
// `digits` (after the sign): "12.5", ".5", "1e3", "010.5". Hexadecimal words
// are never real.
bool startsRealNumber(const char* digits, const char* end) {
  if (digits == end) return false;
  if (*digits == '.') return digits + 1 != end && isDigit(digits[1]);
  if (!isDigit(*digits)) return false;
  if (*digits == '0' && digits + 1 != end && (digits[1] == 'x' || digits[1] == 'X')) return false;
  const char* d = digits;
  while (d != end && isDigit(*d)) ++d;
  return (d != end && *d == '.') || isExponentStart(d, end);
}

// strtod's reading of the real number at `digits`, with the sign already
// taken: a value beyond the double range is infinite, one below it zero.
double readReal(const char* digits, const char* end, bool negative) {
  double value = 0.0;
  std::from_chars_result r = std::from_chars(digits, end, value, std::chars_format::general);
  if (r.ec == std::errc::result_out_of_range) {
    // Too large, unless the exponent is negative (then too small).
    std::string_view number(digits, static_cast<size_t>(r.ptr - digits));
    size_t e = number.find_first_of("eE");
    bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
    value = tiny ? 0.0 : std::numeric_limits<double>::infinity();
  }
  return negative ? -value : value;
}

}  // namespace

// The value of the word at `p` (a word byte). Plain decimal words of up to 18
// digits and a lone 0 are read here; real numbers by readReal; everything else
// (octal, hexadecimal, longer numbers) by scanInteger.
WordValue channelValue(const char* p, const char* end) {
  WordValue result;
  const char* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  if (startsRealNumber(digits, end)) {
    double real = readReal(digits, end, *p == '-');
    // Whole numbers inside the 64-bit range stay integers ("15627.0").
    if (real >= -9223372036854775808.0 && real < 9223372036854775808.0 &&
        real == std::trunc(real)) {
      result.integer = static_cast<int64_t>(real);
    } else {
      result.whole = false;
      result.real = real;
    }
    return result;
  }
  if (digits != end && *digits >= '1' && *digits <= '9') {
    const char* d = digits;
    uint64_t value = 0;
    while (d != end && isDigit(*d) && d - digits < 18) value = value * 10 + (*d++ - '0');
    if (d == end || !isDigit(*d)) {
      int64_t v = static_cast<int64_t>(value);
      result.integer = *p == '-' ? -v : v;
      return result;
    }
  } else if (digits != end && *digits == '0') {
    const char* next = digits + 1;
    if (next == end || (!isDigit(*next) && *next != 'x' && *next != 'X')) return result;
  }
  std::string_view rest(p, static_cast<size_t>(end - p));
  if (!scanInteger(&rest, &result.integer)) result.integer = 0;
  return result;
}

namespace {

uint64_t magnitude(int64_t value) {
  return value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
}

}  // namespace

void ChannelValues::reserve(int64_t channels) {
  if (channels <= capacity_) return;
  int64_t grown = std::max(channels, capacity_ + capacity_ / 2);
  values_.reset(new int64_t[static_cast<size_t>(grown)]);
  capacity_ = grown;
}

// The words from *p on, one at a time, until the end of the text or `most`
// values (false) or until *p reaches `resume` (true: the kernel goes on).
bool ChannelValues::parseWordByWord(const char** at, const char* end, const char* resume,
                                    int64_t most, int64_t* counted, uint64_t* largestSoFar) {
  int64_t* out = values_.get();
  int64_t count = *counted;
  uint64_t largest = *largestSoFar;
  const char* p = *at;
  bool more = true;
  for (;;) {
    while (p != end && isSpace(*p)) ++p;
    if (p == end || count >= most) {
      more = false;
      break;
    }
    if (p >= resume) break;
    // Short decimal numbers are read in one pass here.
    const char* word = p;
    unsigned digit = static_cast<unsigned char>(*p) - '0';
    if (digit - 1 < 9) {
      uint64_t value = digit;
      for (++p; p != end && p - word < 18; ++p) {
        digit = static_cast<unsigned char>(*p) - '0';
        if (digit > 9) break;
        value = value * 10 + digit;
      }
      if (p == end || isSpace(*p)) {
        out[count++] = static_cast<int64_t>(value);
        largest = std::max(largest, value);
        continue;
      }
    } else if (digit == 0 && (p + 1 == end || isSpace(p[1]))) {
      out[count++] = 0;
      ++p;
      continue;
    }
    WordValue value = channelValue(word, end);
    if (value.whole) {
      largest = std::max(largest, magnitude(value.integer));
    } else {
      fractions_.push_back({count, value.real});
    }
    out[count++] = value.integer;
    p = word;
    while (p != end && !isSpace(*p)) ++p;
  }
  *at = p;
  *counted = count;
  *largestSoFar = largest;
  return more;
}

void ChannelValues::parse(std::string_view text, int64_t limit) {
  // n words need at least 2n - 1 bytes: room for every word of the text.
  const int64_t most = std::min<int64_t>(limit, static_cast<int64_t>(text.size() / 2 + 1));
  reserve(most);
  fractions_.clear();
  int64_t* out = values_.get();
  int64_t count = 0;
  uint64_t largest = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  for (;;) {
    // Runs of short plain numbers, the common case, go to the block kernel.
    ShortDecimalRun run = readShortDecimals(std::string_view(p, static_cast<size_t>(end - p)),
                                            out + count, static_cast<size_t>(most - count));
    count += static_cast<int64_t>(run.words);
    largest = std::max(largest, run.largest);
    p += run.bytes;
    // The block it stopped before (or the limit) is read word by word.
    const char* resume = p + std::min<ptrdiff_t>(64, end - p);
    if (!parseWordByWord(&p, end, resume, most, &count, &largest)) break;
  }
  count_ = count;
  largestMagnitude_ = largest;
}

double ChannelValues::realValue(int64_t index) const {
  auto it = std::lower_bound(fractions_.begin(), fractions_.end(), index,
                             [](const Fraction& f, int64_t i) { return f.index < i; });
  if (it != fractions_.end() && it->index == index) return it->value;
  return static_cast<double>(values_[index]);
}

namespace {

// The moving averages of values[0..n) over `width` channels, with the running
// sum kept in `Sum`. Exact for whole values (the sum is an integer).
template <class Sum>
void movingAverage(const int64_t* values, int64_t n, int width, double* smoothed) {
  // Window of j: j - below .. j + above, cut to 0 .. n - 1. The sum follows
  // the window [low, high] as it moves up by one channel.
  const int64_t below = (int64_t{width} - 1) / 2;
  const int64_t above = int64_t{width} / 2;
  Sum sum = 0;
  int64_t low = 0, high = -1;
  auto step = [&](int64_t j) {
    for (; high < std::min(j + above, n - 1); ++high) sum += values[high + 1];
    for (; low < j - below; ++low) sum -= values[low];
    smoothed[j] = static_cast<double>(sum) / static_cast<double>(high - low + 1);
  };
  // Windows cut at the low end, then whole ones (one value in, one out, the
  // same count), then those cut at the high end.
  const int64_t wholeFrom = below, wholeTo = n - 1 - above;
  int64_t j = 0;
  for (; j < n && j <= wholeFrom; ++j) step(j);
  if (j <= wholeTo) {
    // The sums first, then the divisions in a loop of their own, which the
    // compiler does two (or more) at a time: the same roundings, as fast as
    // the divider allows.
    const int64_t from = j;
    for (; j <= wholeTo; ++j) {
      sum += values[j + above];
      sum -= values[j - below - 1];
      smoothed[j] = static_cast<double>(sum);
    }
    const double count = static_cast<double>(width);
    for (int64_t k = from; k < j; ++k) smoothed[k] /= count;
    low = j - 1 - below;
    high = j - 1 + above;
  }
  for (; j < n; ++j) step(j);
}

}  // namespace

void ChannelValues::smooth(int width) {
  if (width <= 1) return;
  // Prefix sums hold at most count_ values: while their magnitudes stay
  // below INT64_MAX / (count_ + 1) no prefix and no window sum leaves the
  // 64-bit range, and each average is the same division of the same exact
  // sum as below.
  const uint64_t held = static_cast<uint64_t>(count_) + 1;
  fromPrefixSums_ = !hasFractions() && largestMagnitude_ <= static_cast<uint64_t>(INT64_MAX) / held;
  if (fromPrefixSums_) {
    if (prefixSums_.size() < held) prefixSums_.resize(held);
    int64_t sum = 0;
    prefixSums_[0] = 0;
    for (int64_t i = 0; i < count_; ++i) prefixSums_[i + 1] = sum += values_[i];
    below_ = (int64_t{width} - 1) / 2;
    above_ = int64_t{width} / 2;
    smoothedCount_ = count_;
    return;
  }
  if (smoothed_.size() < static_cast<size_t>(count_)) smoothed_.resize(static_cast<size_t>(count_));
  if (hasFractions()) {
    smoothReal(width);
  } else {
    smoothWhole(width);
  }
}

void ChannelValues::smoothWhole(int width) {
  // The running sum holds at most width + 1 values at a time: while their
  // magnitudes stay below INT64_MAX / (width + 1), a 64-bit sum cannot leave
  // its range; larger ones take the wide sum.
  const uint64_t held = static_cast<uint64_t>(std::min<int64_t>(width, count_)) + 1;
  if (largestMagnitude_ <= static_cast<uint64_t>(INT64_MAX) / held) {
    movingAverage<int64_t>(values_.get(), count_, width, smoothed_.data());
  } else {
    movingAverage<WideSum>(values_.get(), count_, width, smoothed_.data());
  }
}

void ChannelValues::smoothReal(int width) {
  // A running sum that adds and subtracts real values drifts away from the
  // true window sum. Instead the channels are cut into blocks of the window
  // length B; every window (at most B channels) is then a suffix of one block
  // plus a prefix of the next, or a prefix or suffix of a single block (cut
  // windows touch channel 0 or n - 1, full ones that fit a block start it).
  // Both parts are compensated sums built by additions only.
  const int64_t n = count_;
  if (n == 0) return;
  const size_t size = static_cast<size_t>(n);
  if (reals_.size() < size) reals_.resize(size);
  if (blockSums_.size() < 2 * size) blockSums_.resize(2 * size);
  for (int64_t i = 0; i < n; ++i) reals_[i] = static_cast<double>(values_[i]);
  for (const Fraction& f : fractions_) reals_[f.index] = f.value;

  const int64_t block = std::min<int64_t>(width, n);
  double* suffix = blockSums_.data();  // pairs: high, low of channels i .. end of block
  for (int64_t start = 0; start < n; start += block) {
    CompensatedSum sum;
    for (int64_t i = std::min(start + block, n) - 1; i >= start; --i) {
      sum.add(reals_[i]);
      suffix[2 * i] = sum.high;
      suffix[2 * i + 1] = sum.low;
    }
  }
  const int64_t below = (int64_t{width} - 1) / 2;
  const int64_t above = int64_t{width} / 2;
  CompensatedSum prefix;  // channels from the start of r's block to r
  int64_t summedTo = -1;
  for (int64_t j = 0; j < n; ++j) {
    const int64_t l = std::max<int64_t>(j - below, 0);
    const int64_t r = std::min<int64_t>(j + above, n - 1);
    while (summedTo < r) {
      ++summedTo;
      if (summedTo % block == 0) prefix = CompensatedSum();
      prefix.add(reals_[summedTo]);
    }
    CompensatedSum window;
    if (l / block == r / block && l % block == 0) {
      window = prefix;
    } else {
      window.high = suffix[2 * l];
      window.low = suffix[2 * l + 1];
      if (l / block != r / block) window.add(prefix);
    }
    smoothed_[j] = window.value() / static_cast<double>(r - l + 1);
  }
}

IntegrationValue ChannelValues::integrate(Interval range, bool useSmoothed) const {
  IntegrationValue result;
  const int64_t first = std::max<int64_t>(int64_t{range.lower} - 1, 0);
  const int64_t last = std::min<int64_t>(int64_t{range.upper} - 1, count_ - 1);
  if (last < first) return result;
  if (useSmoothed) {
    double sum = 0.0;
    for (int64_t i = first; i <= last; ++i) sum += smoothed(i);
    result.kind = IntegrationValue::Kind::Real;
    result.real = sum;
    return result;
  }
  // Fractional channels hold 0 among the whole values.
  WideSum sum = 0;
  for (int64_t i = first; i <= last; ++i) sum += values_[i];
  auto fraction = std::lower_bound(fractions_.begin(), fractions_.end(), first,
                                   [](const Fraction& f, int64_t i) { return f.index < i; });
  if (fraction == fractions_.end() || fraction->index > last) {
    result.kind = IntegrationValue::Kind::Integer;
    result.integer = saturate(sum);
    return result;
  }
  CompensatedSum real;
  real.add(static_cast<double>(sum));
  for (; fraction != fractions_.end() && fraction->index <= last; ++fraction) {
    real.add(fraction->value);
  }
  result.kind = IntegrationValue::Kind::Real;
  result.real = real.value();
  return result;
}
