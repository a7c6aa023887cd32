// integrate_floor: the floor of integrating channel ranges,
// `scansift FILE - -PI A:B,C:D,... -Pr 1 0 -v` (sums only, no channels).
//
//   integrate_floor FILE A:B[,C:D...] > OUT
//
// Per point: D, then for each range TAB and the sum of its channels (cut to
// the channels the spectrum has; -1 when none of them exists), then LF. The
// sum is digit-weighted: over the bytes of a range, the digits that stand k
// places before the end of their word are found with 64-byte masks and added
// by a SIMD kernel (floor_kernels.h), and sum = sum over k of 10^k times
// their digit sum, so no channel value is formed. The range boundaries are
// word boundaries found from the masks, applied as bit masks (the fix-up).
// A range holding a sign, a letter, a number with a leading 0 (octal or
// hexadecimal to "%i") or 19 digits or more is summed by the scalar fallback
// with strtoll. Assumes the shape of make_input files (floor_common.h).

#include <vector>

#include "floor_spectrum.h"

namespace {

using namespace floors;

__extension__ typedef __int128 WideSum;

struct Range {
  long lo, hi;
};

int64_t saturate(WideSum v) {
  if (v > INT64_MAX) return INT64_MAX;
  if (v < INT64_MIN) return INT64_MIN;
  return static_cast<int64_t>(v);
}

// Bits of mask j that lie in [s, t).
uint64_t rangeBits(size_t j, size_t s, size_t t) {
  uint64_t m = ~uint64_t{0};
  if (s > 64 * j) m &= ~uint64_t{0} << (s - 64 * j);
  if (t < 64 * j + 64) m &= (uint64_t{1} << (t - 64 * j)) - 1;
  return m;
}

struct IntegrateJob : SpectrumJob {
  std::vector<Range> ranges;
  long limit = 0;  // channels past the highest range end are not read
  uint64_t place[2][kMaxBlockChunks + 1];

  void point(const char* b, const char* e, Output* out) {
    const size_t n = static_cast<size_t>(e - b);
    const char* p = takeBlock();
    char* at = out->room(n + 24 * ranges.size() + 1);
    std::memcpy(at, b, n);
    at += n;
    for (const Range& r : ranges) {
      *at++ = '\t';
      WideSum sum = 0;
      if (p != nullptr && sumRange(p, r, &sum)) {
        at = putSigned(at, saturate(sum));
      } else {
        std::memcpy(at, "-1", 2);
        at += 2;
      }
    }
    *at++ = '\n';
    out->commit(at);
  }

  // Sum of the channels max(lo, 1) .. min(hi, channels); false when none exists.
  bool sumRange(const char* p, const Range& r, WideSum* sum) {
    WordCursor words(block.sep, block.chunks);
    long first = r.lo < 1 ? 1 : r.lo;
    long last = r.hi < limit ? r.hi : limit;
    if (last < first) return false;
    size_t s = words.advance(first + 1);  // past "@A"
    if (s == WordCursor::npos) return false;
    size_t t = endOfChannel(&words, s, first, last);
    if (!digitWeightedSum(p, s, t, sum)) *sum = scalarSum(p, s, t);
    return true;
  }

  // The sum of the words in bytes [s, t) of the block; false when a word is
  // not a plain decimal number of at most 18 digits.
  bool digitWeightedSum(const char* p, size_t s, size_t t, WideSum* sum) {
    const size_t js = s / 64, jt = (t - 1) / 64, count = jt - js + 1;
    uint64_t* cur = place[0];
    uint64_t* next = place[1];
    // Last digits of words: digits followed by a separator.
    for (size_t j = js; j <= jt; ++j) {
      uint64_t in = rangeBits(j, s, t);
      uint64_t sep = block.sep[j];
      uint64_t after = j + 1 < block.chunks ? block.sep[j + 1] : ~uint64_t{0};
      if ((block.other[j] & in) != 0) return false;
      uint64_t lastDigit = ~sep & ((sep >> 1) | (after << 63)) & in;
      uint64_t leadingZero = block.zero[j] & wordStarts(block.sep, j) & ~lastDigit & in;
      if (leadingZero != 0) return false;
      cur[j - js] = lastDigit;
    }
    cur[count] = 0;
    static constexpr uint64_t kPow10[19] = {1,
                                            10,
                                            100,
                                            1000,
                                            10000,
                                            100000,
                                            1000000,
                                            10000000,
                                            100000000,
                                            1000000000,
                                            10000000000,
                                            100000000000,
                                            1000000000000,
                                            10000000000000,
                                            100000000000000,
                                            1000000000000000,
                                            10000000000000000,
                                            100000000000000000,
                                            1000000000000000000};
    WideSum total = 0;
    for (int place10 = 0;; ++place10) {
      uint64_t any = 0;
      for (size_t i = 0; i < count; ++i) any |= cur[i];
      if (any == 0) break;
      if (place10 == 18) return false;
      total += static_cast<WideSum>(kPow10[place10]) * k.digitSum(p + 64 * js, cur, count);
      // The digits one place further from the end: digits before those.
      for (size_t i = 0; i < count; ++i) {
        next[i] = ~block.sep[js + i] & ((cur[i] >> 1) | (cur[i + 1] << 63));
      }
      next[count] = 0;
      std::swap(cur, next);
    }
    *sum = total;
    return true;
  }

  // The words of bytes [s, t) read as "%i" reads them (0 for no number).
  WideSum scalarSum(const char* p, size_t s, size_t t) {
    WideSum total = 0;
    char word[64];
    for (size_t i = s; i < t;) {
      while (i < t && isSeparator(static_cast<unsigned char>(p[i]))) ++i;
      size_t w = i;
      while (i < t && !isSeparator(static_cast<unsigned char>(p[i]))) ++i;
      if (i == w) break;
      size_t len = i - w < sizeof word - 1 ? i - w : sizeof word - 1;
      std::memcpy(word, p + w, len);
      word[len] = '\0';
      total += std::strtoll(word, nullptr, 0);
    }
    return total;
  }
};

bool parseRanges(const char* text, std::vector<Range>* ranges) {
  while (*text != '\0') {
    char* end;
    Range r;
    r.lo = std::strtol(text, &end, 10);
    r.hi = r.lo;
    if (end == text) return false;
    if (*end == ':') {
      text = end + 1;
      r.hi = std::strtol(text, &end, 10);
      if (end == text) return false;
    }
    ranges->push_back(r);
    if (*end == ',')
      ++end;
    else if (*end != '\0')
      return false;
    text = end;
  }
  return !ranges->empty();
}

}  // namespace

int main(int argc, char** argv) {
  IntegrateJob job;
  if (argc != 3 || !parseRanges(argv[2], &job.ranges)) {
    std::fprintf(stderr, "usage: integrate_floor FILE A:B[,C:D...]\n");
    return 2;
  }
  for (const Range& r : job.ranges) job.limit = r.hi > job.limit ? r.hi : job.limit;
  if (job.limit > 4096) job.limit = 4096;
  return runToStandardOutput(argv[1], &job);
}
