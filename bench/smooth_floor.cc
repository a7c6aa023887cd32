// smooth_floor: the floor of smoothing, `scansift FILE - -Pa W -Pe N -v`.
//
//   smooth_floor FILE W N > OUT
//
// Per point: D TAB, then the moving averages over W channels (the window of
// channel j runs from j - (W-1)/2 to j + W/2, cut to the spectrum) of every
// N-th channel from index (N-1)/2 on (0-based), each preceded by a blank
// except at index 0, as "%g" writes them, then LF. The channel values come
// from a fast parse: word starts from the 64-byte separator masks, each word
// of up to 8 digits read with one 8-byte load and SWAR arithmetic. A window
// sum divided by 1, 2, 4 or 5 is an exact decimal of at most two places and
// is written by an integer formatter whenever it has at most six significant
// digits (then "%g" prints exactly it); any other average goes to snprintf.
// Assumes the shape of make_input files (floor_common.h): channel values are
// unsigned decimal numbers of at most 8 digits.

#include "floor_spectrum.h"

namespace {

using namespace floors;

constexpr int kMaxChannels = 4096;

// The value of the 1..8 digits at p (8 readable bytes).
inline uint64_t parseDigits(const char* p, size_t n) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  x = (x << (8 * (8 - n))) & 0x0f0f0f0f0f0f0f0fu;  // digits, high-aligned, zeros before
  x = (x * 10 + (x >> 8)) & 0x00ff00ff00ff00ffu;
  x = (x * 100 + (x >> 16)) & 0x0000ffff0000ffffu;
  return (x * 10000 + (x >> 32)) & 0xffffffffu;
}

// Writes sum / count as "%g" does; exactly for count 1, 2, 4 and 5.
inline char* putAverage(char* at, int64_t sum, int64_t count) {
  int64_t scaled, places;  // sum / count == scaled / 10^places
  switch (count) {
    case 1: scaled = sum, places = 0; break;
    case 2: scaled = sum * 5, places = 1; break;
    case 5: scaled = sum * 2, places = 1; break;
    case 4: scaled = sum * 25, places = 2; break;
    default: scaled = -1, places = 0; break;
  }
  if (scaled >= 0 && scaled < 1000000) {  // at most six significant digits
    int64_t unit = places == 0 ? 1 : places == 1 ? 10 : 100;
    at = putUnsigned(at, static_cast<uint64_t>(scaled / unit));
    int64_t frac = scaled % unit;
    if (frac != 0) {
      *at++ = '.';
      if (places == 2) {
        *at++ = static_cast<char>('0' + frac / 10);
        if (frac % 10 != 0) *at++ = static_cast<char>('0' + frac % 10);
      } else {
        *at++ = static_cast<char>('0' + frac);
      }
    }
    return at;
  }
  return at + std::snprintf(at, 32, "%g", static_cast<double>(sum) / static_cast<double>(count));
}

struct SmoothJob : SpectrumJob {
  int width = 1;
  int every = 1;
  int64_t prefix[kMaxChannels + 1];  // prefix[i]: sum of the first i values

  void point(const char* b, const char* e, Output* out) {
    const size_t n = static_cast<size_t>(e - b);
    const char* p = takeBlock();
    int count = p != nullptr ? parse(p) : 0;
    char* at = out->room(n + 1 + 32 * static_cast<size_t>(count / every + 1));
    std::memcpy(at, b, n);
    at += n;
    *at++ = '\t';
    const int below = (width - 1) / 2, above = width / 2;
    for (int j = (every - 1) / 2; j < count; j += every) {
      int lo = j - below < 0 ? 0 : j - below;
      int hi = j + above + 1 > count ? count : j + above + 1;
      if (j != 0) *at++ = ' ';
      at = putAverage(at, prefix[hi] - prefix[lo], hi - lo);
    }
    *at++ = '\n';
    out->commit(at);
  }

  // Parses the channels of the block into prefix sums; returns their count.
  int parse(const char* p) {
    int count = 0;
    int64_t sum = 0;
    prefix[0] = 0;
    bool pastAt = false;  // the first word is "@A"
    for (size_t j = 0; j < block.chunks; ++j) {
      for (uint64_t m = wordStarts(block.sep, j); m != 0; m &= m - 1) {
        size_t start = 64 * j + static_cast<size_t>(__builtin_ctzll(m));
        if (!pastAt) {
          pastAt = true;
          continue;
        }
        if (count == kMaxChannels) return count;
        size_t end = wordEnd(block.sep, start);
        sum += static_cast<int64_t>(parseDigits(p + start, end - start));
        prefix[++count] = sum;
      }
    }
    return count;
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: smooth_floor FILE W N (W >= 2, N >= 1)\n");
    return 2;
  }
  SmoothJob job;
  job.width = static_cast<int>(positiveNumber(argv[2]));
  job.every = static_cast<int>(positiveNumber(argv[3]));
  if (job.width < 2) {
    std::fprintf(stderr, "smooth_floor: W must be 2 or more (-Pa 1 does not smooth)\n");
    return 2;
  }
  return runToStandardOutput(argv[1], &job);
}
