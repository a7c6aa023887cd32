// rows_floor: the floor of spectra in rows, `scansift FILE - -PR -v` or, with
// --region, `scansift FILE - -Pr A B -PR -v`.
//
//   rows_floor FILE [--region A B] > OUT
//
// Per point and channel c (all, or A..B): D TAB c TAB value LF, and one LF
// after the point (D LF alone when the spectrum has fewer than A channels).
// The output is some 40 times the input, so this is a bare row writer: the
// words come from the 64-byte separator masks of the block, the channel
// number is a decimal counter stepped in place, and each row is D plus a few
// bytes copied into the output buffer. Assumes the shape of make_input files
// (floor_common.h).

#include "floor_spectrum.h"

namespace {

using namespace floors;

struct RowsJob : SpectrumJob {
  long first = 1;
  long last = 0;  // 0: every channel

  void point(const char* b, const char* e, Output* out) {
    const size_t n = static_cast<size_t>(e - b);
    const char* p = takeBlock();
    if (p == nullptr) return writeLine(b, n, out);
    WordCursor words(block.sep, block.chunks);
    size_t start = words.advance(first + 1);  // past "@A"
    if (start == WordCursor::npos) return writeLine(b, n, out);
    DecimalCounter channel;
    channel.set(first);
    for (long c = first;; ++c) {
      size_t end = wordEnd(block.sep, start);
      char* at = out->room(n + 64 + (end - start));
      std::memcpy(at, b, n);
      at += n;
      *at++ = '\t';
      copyShort(at, channel.text(), channel.length());
      at += channel.length();
      *at++ = '\t';
      copyShort(at, p + start, end - start);
      at += end - start;
      *at++ = '\n';
      out->commit(at);
      if (last != 0 && c + 1 > last) break;
      start = words.advance(1);
      if (start == WordCursor::npos) break;
      channel.step();
    }
    out->put('\n');
  }
};

}  // namespace

int main(int argc, char** argv) {
  RowsJob job;
  if (argc == 5 && std::strcmp(argv[2], "--region") == 0) {
    job.first = positiveNumber(argv[3]);
    job.last = positiveNumber(argv[4]);
  } else if (argc != 2) {
    std::fprintf(stderr, "usage: rows_floor FILE [--region A B]\n");
    return 2;
  }
  return runToStandardOutput(argv[1], &job);
}
