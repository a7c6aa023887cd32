// copy_floor: the floor of copying spectra, `scansift FILE - -Py -v` or, with
// --at, `scansift FILE - -P@A -v`.
//
//   copy_floor FILE [--at] > OUT
//
// Per point: the data line D, then its "@A" block joined into one line of
// channels: D TAB channels LF (-Py) or D LF "@A " channels LF (-P@A). The
// block's extent and its continuations come from one pass of 64-byte masks;
// the channels go straight from the input buffer to the output buffer, in
// 32-byte moves between the continuations, where "\\\n " becomes " ". No
// text is assembled first and no line is read on its own. With --at the
// "#@" lines of the scan header stay, as -P@A keeps them (unchanged: no
// channel is left out). Assumes the shape of make_input files
// (floor_common.h).

#include "floor_spectrum.h"

namespace {

using namespace floors;

// Copies n bytes in 32-byte moves: writes up to 31 bytes past to + n.
inline char* copyRun(char* to, const char* from, size_t n) {
  for (size_t i = 0; i < n; i += 32) std::memcpy(to + i, from + i, 32);
  return to + n;
}

struct CopyJob : SpectrumJob {
  bool atLines = false;

  void comment(const char* b, const char* e, Output* out) {
    if (atLines && e - b >= 2 && b[1] == '@') return writeLine(b, static_cast<size_t>(e - b), out);
    SpectrumJob::comment(b, e, out);
  }

  void point(const char* b, const char* e, Output* out) {
    const size_t n = static_cast<size_t>(e - b);
    const char* p = takeBlock();
    if (p == nullptr) return writeLine(b, n, out);
    char* at = out->room(n + block.length + 64);
    at = copyRun(at, b, n);
    size_t from = 3;  // past "@A "
    if (atLines) {
      std::memcpy(at, "\n@A ", 4);
      at += 4;
    } else {
      *at++ = '\t';
    }
    for (size_t j = 0; j < block.chunks; ++j) {
      for (uint64_t m = block.backslash[j]; m != 0; m &= m - 1) {
        size_t slash = 64 * j + static_cast<size_t>(__builtin_ctzll(m));
        at = copyRun(at, p + from, slash - from);
        from = slash + 2;  // the blank after "\\\n" stays as the separator
      }
    }
    at = copyRun(at, p + from, block.length - 1 - from);
    *at++ = '\n';
    out->commit(at);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--at") != 0)) {
    std::fprintf(stderr, "usage: copy_floor FILE [--at]\n");
    return 2;
  }
  CopyJob job;
  job.atLines = argc == 3;
  return runToStandardOutput(argv[1], &job);
}
