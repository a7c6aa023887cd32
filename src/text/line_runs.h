#pragma once

// lineRun: the run of whole lines at the start of a text that a rule admits,
// found through 64-byte masks of its line feeds rather than one search per
// line. A splitter hands such runs on unread (the data lines of a scan).
//
// A line is in the run when
//  - its first byte b has rule.opens[b],
//  - its line feed lies in the text and is not the text's last byte,
//  - no carriage return stands right before that line feed, and
//  - the line after it does not open with rule.refusedBefore;
// the run ends at the first line that is not (it and every line after it
// stay out). A line feed as a line's first byte must not be admitted.
//
// The version is the row of processIsa() in text/text_kernels.h: SSE2 and
// AVX2 classify 64 bytes at a time (byte_masks.h); the scalar version goes
// line by line with memchr and is the twin the tests hold them against.

#include <cstddef>

#include "text/text_kernels.h"

struct LineRunRule {
  bool opens[256] = {};
  unsigned char refusedBefore = 0;
};

// The bytes of the run (its lines' line feeds included); *lines is set to
// how many lines it holds.
inline size_t lineRun(const char* text, size_t n, const LineRunRule& rule, size_t* lines) {
  return textKernels().lineRun(text, n, rule, lines);
}

size_t lineRunScalar(const char* text, size_t n, const LineRunRule& rule, size_t* lines);
#if SCANSIFT_X86_64
size_t lineRunSse2(const char* text, size_t n, const LineRunRule& rule, size_t* lines);
size_t lineRunAvx2(const char* text, size_t n, const LineRunRule& rule, size_t* lines);
#endif
