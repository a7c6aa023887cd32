#include "spectra/reduction.h"

#include <algorithm>

#include "text/chars.h"
#include "text/number_scan.h"

namespace {

// Sums of up to kMaxChannels 64-bit values cannot overflow this type.
__extension__ typedef __int128 WideSum;

int64_t saturate(WideSum sum) {
  if (sum > INT64_MAX) return INT64_MAX;
  if (sum < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(sum);
}

}  // namespace

ReductionMode chooseReductionMode(const SpectrumOptions& o) {
  const bool rows = o.layout == SpectrumLayout::Rows;
  if (o.regionSuppressed()) return ReductionMode::Suppressed;
  if (o.smooths()) return ReductionMode::SmoothedWalk;
  if (o.hasRegion() && o.everyNth == 1 && !rows) return ReductionMode::RegionSpan;
  if (o.hasRegion() || o.everyNth > 1 || rows) return ReductionMode::WordWalk;
  return ReductionMode::WholeText;
}

int channelParseLimit(const SpectrumOptions& o) {
  bool walkUsesCount = !o.hasRegion() && (o.everyNth > 1 || o.layout == SpectrumLayout::Rows);
  if (o.smooths() || walkUsesCount) return ChannelValues::kMaxChannels;
  int highest = 0;
  for (const Interval& range : o.integrationList.intervals) highest = std::max(highest, range.upper);
  return std::min(highest, ChannelValues::kMaxChannels);
}

namespace {

// The "%i" value of the word at `p` (a word byte), 0 when it holds no number.
// Plain decimal words of up to 18 digits and a lone 0 are read here;
// everything else (octal, hexadecimal, longer numbers) by scanInteger.
int64_t channelValue(const char* p, const char* end) {
  const char* digits = p;
  if (*digits == '+' || *digits == '-') ++digits;
  if (digits != end && *digits >= '1' && *digits <= '9') {
    const char* d = digits;
    uint64_t value = 0;
    while (d != end && isDigit(*d) && d - digits < 18) value = value * 10 + (*d++ - '0');
    if (d == end || !isDigit(*d)) {
      int64_t v = static_cast<int64_t>(value);
      return *p == '-' ? -v : v;
    }
  } else if (digits != end && *digits == '0') {
    const char* next = digits + 1;
    if (next == end || (!isDigit(*next) && *next != 'x' && *next != 'X')) return 0;
  }
  std::string_view rest(p, static_cast<size_t>(end - p));
  int64_t value = 0;
  if (!scanInteger(&rest, &value)) value = 0;
  return value;
}

}  // namespace

void ChannelValues::parse(std::string_view text, int limit) {
  if (!values_) {
    values_.reset(new int64_t[kMaxChannels]);
    smoothed_.reset(new double[kMaxChannels]);
  }
  const int most = std::min(limit, kMaxChannels);
  int64_t* out = values_.get();
  int count = 0;
  uint64_t largest = 0;
  const char* p = text.data();
  const char* end = p + text.size();
  for (;;) {
    while (p != end && isSpace(*p)) ++p;
    if (p == end || count >= most) break;
    // Most words are short decimal numbers: read them in one pass here.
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
    int64_t value = channelValue(word, end);
    out[count++] = value;
    largest = std::max(largest, value < 0 ? 0 - static_cast<uint64_t>(value)
                                          : static_cast<uint64_t>(value));
    p = word;
    while (p != end && !isSpace(*p)) ++p;
  }
  count_ = count;
  largestMagnitude_ = largest;
}

namespace {

// The moving averages of values[0..n) over `width` channels, with the running
// sum kept in `Sum`.
template <class Sum>
void movingAverage(const int64_t* values, int64_t n, int width, double* smoothed) {
  // Window of j: j - below .. j + above, cut to 0 .. n - 1. The sum and the
  // count follow the window as it moves up by one channel.
  const int64_t below = (int64_t{width} - 1) / 2;
  const int64_t above = int64_t{width} / 2;
  Sum sum = 0;
  int64_t inWindow = 0;
  for (int64_t k = 0; k < std::min(above, n); ++k) {
    sum += values[k];
    ++inWindow;
  }
  for (int64_t j = 0; j < n; ++j) {
    if (j + above < n) {
      sum += values[j + above];
      ++inWindow;
    }
    if (j - below - 1 >= 0) {
      sum -= values[j - below - 1];
      --inWindow;
    }
    smoothed[j] = static_cast<double>(sum) / static_cast<double>(inWindow);
  }
}

}  // namespace

void ChannelValues::smooth(int width) {
  if (width <= 1) return;
  // Values below 2^51 in magnitude cannot make a sum of kMaxChannels of them
  // leave the 64-bit range; only larger ones need the wide sum.
  if (largestMagnitude_ < (uint64_t{1} << 51)) {
    movingAverage<int64_t>(values_.get(), count_, width, smoothed_.get());
  } else {
    movingAverage<WideSum>(values_.get(), count_, width, smoothed_.get());
  }
}

IntegrationValue ChannelValues::integrate(Interval range, bool useSmoothed) const {
  IntegrationValue result;
  const int64_t first = std::max<int64_t>(int64_t{range.lower} - 1, 0);
  const int64_t last = std::min<int64_t>(int64_t{range.upper} - 1, int64_t{count_} - 1);
  if (last < first) return result;
  if (useSmoothed) {
    double sum = 0.0;
    for (int64_t i = first; i <= last; ++i) sum += smoothed_[i];
    result.kind = IntegrationValue::Kind::Real;
    result.real = sum;
  } else {
    WideSum sum = 0;
    for (int64_t i = first; i <= last; ++i) sum += values_[i];
    result.kind = IntegrationValue::Kind::Integer;
    result.integer = saturate(sum);
  }
  return result;
}
