#include "spectra/range_sums.h"

#include <algorithm>

#include "spectra/channel_words.h"
#include "text/plain_decimal_sum.h"

namespace {

// integrate() of the words of raw[from, to) as parse() reads them, with the
// separators of `masks`: the whole values summed exactly, then, when some
// word is fractional, the compensated sum of that total and the fractional
// words in their order. A word is read up to its end alone, which gives the
// value it has in the channel text (no number goes on past whitespace).
IntegrationValue sumWordByWord(const char* raw, const uint64_t* masks, size_t from, size_t to) {
  IntegrationValue result;
  auto separates = [&](size_t i) { return (masks[i / 64] >> (i % 64)) & 1; };
  auto forEachWord = [&](auto&& take) {
    for (size_t i = from;;) {
      while (i != to && separates(i)) ++i;
      if (i == to) return;
      const size_t word = i;
      while (i != to && !separates(i)) ++i;
      take(channelValue(raw + word, raw + i));
    }
  };
  WideSum whole = 0;
  bool fractional = false;
  forEachWord([&](const WordValue& v) {
    if (v.whole) {
      whole += v.integer;
    } else {
      fractional = true;
    }
  });
  if (!fractional) {
    result.kind = IntegrationValue::Kind::Integer;
    result.integer = saturate(whole);
    return result;
  }
  CompensatedSum real;
  real.add(static_cast<double>(whole));
  forEachWord([&](const WordValue& v) {
    if (!v.whole) real.add(v.real);
  });
  result.kind = IntegrationValue::Kind::Real;
  result.real = real.value();
  return result;
}

}  // namespace

IntegrationValue TextRangeSums::sum(Interval range) {
  IntegrationValue result;
  const int64_t first = std::max<int64_t>(range.lower, 1);
  const int64_t last = range.upper;
  if (last < first) return result;
  // The masks as far as the range needs: through word `last`, or all of
  // them when the text ends before it.
  size_t start, end;
  const uint64_t* masks = text_->findWordSpan(first, last, &start, &end);
  if (masks == nullptr) return result;
  const std::string_view raw = text_->raw();
  PlainDecimalTotal plain;
  if (!sumPlainDecimalWords(raw.data(), raw.size(), masks, start, end, &plain)) {
    return sumWordByWord(raw.data(), masks, start, end);
  }
  result.kind = IntegrationValue::Kind::Integer;
  result.integer =
      plain > static_cast<PlainDecimalTotal>(INT64_MAX) ? INT64_MAX : static_cast<int64_t>(plain);
  return result;
}
