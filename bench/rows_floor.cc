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

#include <cstdlib>

#include "floor_common.h"
#include "floor_kernels.h"

namespace {

using namespace floors;

// A decimal number kept as text and stepped by one.
class Counter {
 public:
  void set(long v) { length_ = static_cast<size_t>(putUnsigned(digits_, static_cast<uint64_t>(v)) - digits_); }
  void step() {
    size_t i = length_;
    while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i > 0) {
      ++digits_[i - 1];
    } else {
      std::memmove(digits_ + 1, digits_, length_++);
      digits_[0] = '1';
    }
  }
  const char* text() const { return digits_; }
  size_t length() const { return length_; }

 private:
  char digits_[32];
  size_t length_ = 0;
};

struct RowsJob : DefaultScanText {
  Input* in;
  Kernels k;
  long first = 1;
  long last = 0;  // 0: every channel
  BlockMasks block;

  void point(const char* b, const char* e, Output* out) {
    const size_t n = static_cast<size_t>(e - b);
    const char* p = in->pos;
    if (p == in->end || *p != '@') {
      writeLine(b, n, out);
      return;
    }
    if (!k.scanBlock(p, in->end, &block)) unhandled("spectrum block longer than 64 KiB");
    in->pos = p + block.length;
    WordCursor words(block.sep, block.chunks);
    size_t start = words.advance(first + 1);  // past "@A"
    if (start == WordCursor::npos) {
      writeLine(b, n, out);
      return;
    }
    Counter channel;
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

  static void writeLine(const char* b, size_t n, Output* out) {
    char* at = out->room(n + 1);
    std::memcpy(at, b, n);
    at[n] = '\n';
    out->commit(at + n + 1);
  }
};

long number(const char* text) {
  char* end;
  long v = std::strtol(text, &end, 10);
  if (*end != '\0' || v < 1) {
    std::fprintf(stderr, "rows_floor: not a positive number: %s\n", text);
    std::exit(2);
  }
  return v;
}

}  // namespace

int main(int argc, char** argv) {
  RowsJob job;
  if (argc == 5 && std::strcmp(argv[2], "--region") == 0) {
    job.first = number(argv[3]);
    job.last = number(argv[4]);
  } else if (argc != 2) {
    std::fprintf(stderr, "usage: rows_floor FILE [--region A B]\n");
    return 2;
  }
  Input in(argv[1]);
  Output out(1);
  job.in = &in;
  job.k = kernels();
  walkScans(&in, &out, &job);
  return out.finish() ? 0 : 1;
}
