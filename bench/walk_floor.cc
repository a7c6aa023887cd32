// walk_floor: the floor of the spectrum walks, `scansift FILE - -Pe N -v`
// (every N-th channel from the first) and `scansift FILE - -Pr A B -v`
// (channels A..B; with --every N, every N-th of them).
//
//   walk_floor FILE [--every N] [--region A B] > OUT
//
// Per point: D TAB the chosen channels one blank apart LF, or D LF when the
// spectrum has fewer than A channels. The words of the raw "@A" block are
// found from its 64-byte separator masks (a continuation's backslash counts
// as a blank, so channel c is word c + 1, after "@A"); only every N-th word
// start is visited, and each chosen word is copied with one 16-byte move. A
// region with N = 1 is one stretch of the text, copied like copy_floor does.
// Assumes the shape of make_input files (floor_common.h).

#include "floor_spectrum.h"

namespace {

using namespace floors;

struct WalkJob : SpectrumJob {
  long every = 1;
  long first = 1;
  long last = 0;  // 0: no region

  void point(const char* b, const char* e, Output* out) {
    const size_t n = static_cast<size_t>(e - b);
    const char* p = takeBlock();
    if (p == nullptr) return writeLine(b, n, out);
    WordCursor words(block.sep, block.chunks);
    size_t start = words.advance(first + 1);  // past "@A"
    if (start == WordCursor::npos) return writeLine(b, n, out);
    char* at = out->room(n + block.length + 64);
    std::memcpy(at, b, n);
    at += n;
    *at++ = '\t';
    if (last != 0 && every == 1) {
      at = copySpan(at, p, start, endOfChannel(&words, start, first, last), block.backslash);
    } else {
      long bound = last != 0 ? last : kNoBound;
      for (long channel = first;; channel += every) {
        size_t end = wordEnd(block.sep, start);
        copyShort(at, p + start, end - start);
        at += end - start;
        if (channel + every > bound) break;
        start = words.advance(every);
        if (start == WordCursor::npos) break;
        *at++ = ' ';
      }
    }
    *at++ = '\n';
    out->commit(at);
  }

  // Text bytes [from, to) of block p, each "\\\n" of a continuation dropped.
  static char* copySpan(char* at, const char* p, size_t from, size_t to,
                        const uint64_t* backslash) {
    for (size_t j = from / 64; j <= (to - 1) / 64; ++j) {
      for (uint64_t m = backslash[j]; m != 0; m &= m - 1) {
        size_t slash = 64 * j + static_cast<size_t>(__builtin_ctzll(m));
        if (slash < from) continue;
        if (slash >= to) break;
        std::memcpy(at, p + from, slash - from);
        at += slash - from;
        from = slash + 2;
      }
    }
    std::memcpy(at, p + from, to - from);
    return at + (to - from);
  }

  static constexpr long kNoBound = 1L << 40;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: walk_floor FILE [--every N] [--region A B]\n");
    return 2;
  }
  WalkJob job;
  for (int i = 2; i < argc; ++i) {
    if (std::strcmp(argv[i], "--every") == 0 && i + 1 < argc) {
      job.every = positiveNumber(argv[++i]);
    } else if (std::strcmp(argv[i], "--region") == 0 && i + 2 < argc) {
      job.first = positiveNumber(argv[++i]);
      job.last = positiveNumber(argv[++i]);
    } else {
      std::fprintf(stderr, "usage: walk_floor FILE [--every N] [--region A B]\n");
      return 2;
    }
  }
  return runToStandardOutput(argv[1], &job);
}
