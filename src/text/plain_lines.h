#pragma once

// The run of plain lines at the start of a text, found by 64-byte blocks:
// the hot path of a plain split hands such runs on whole, and looks at the
// line that ends one on its own.
//
// A line is plain when
//   - its first byte is none of '#', '@' and whitespace (chars.h; a line
//     feed or carriage return first is an empty line),
//   - it ends in a line feed with no carriage return before it, and
//   - a byte follows that line feed in the text, and that byte is not '@'.
// The run is the longest series of plain lines from s[0]; it says nothing
// of the line after it, which may be plain by other rules of the caller
// (an indented one, say).

#include <cstddef>

#include "text/text_kernels.h"

// The length of the run of plain lines at the start of s[0..n) (0 or just
// past a line feed), and in *lines the number of its lines. Only s[0..n) is
// read.
inline size_t plainLineRun(const char* s, size_t n, size_t* lines) {
  return textKernels().plainLineRun(s, n, lines);
}

// The versions by instruction set, the rows of text/text_kernels.h. The
// scalar twin steps line by line (memchr), the others by blocks; the SSE2
// and AVX2 versions exist on x86-64 builds, each REQUIRES cpuRuns() of its
// set.
size_t plainLineRunScalar(const char* s, size_t n, size_t* lines);
#if defined(__x86_64__)
size_t plainLineRunSse2(const char* s, size_t n, size_t* lines);
size_t plainLineRunAvx2(const char* s, size_t n, size_t* lines);
#endif
