#pragma once

// readShortDecimals: the values of the leading words of a text while they are
// short plain decimal numbers: 1 to 8 digits, no leading 0 unless the word is
// a lone "0" (a leading 0 makes a word octal to "%i"). Whitespace as in
// chars.h. The caller reads the words from where it stopped in its own way
// (a sign, a fraction, a longer number, junk) and may call it again after.
//
// Why it is fast: a 64-byte block is classified at once (byte_masks.h) and
// accepted or refused as a whole, so that no byte is tested on its own; each
// word is then found from the masks and converted by one 8-byte load and
// SWAR arithmetic. A block is cut after its last whitespace byte, so that no
// word crosses into the next one.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text_kernels.h"

struct ShortDecimalRun {
  size_t bytes = 0;      // consumed: the text goes on at a word start or ends
  size_t words = 0;      // values stored
  uint64_t largest = 0;  // the largest of them (0 for none)
};

// Reads words from the start of `text` into out[0..room). It stops at the end
// of the text, or before a block of at most 64 bytes that holds a word that
// is not short and plain or whose words would not fit in the room left (so it
// may store fewer than `room` words although more follow). REQUIRES: `text`
// starts at a word start or with whitespace.
inline ShortDecimalRun readShortDecimals(std::string_view text, int64_t* out, size_t room) {
  return textKernels().readShortDecimals(text, out, room);
}

// The versions by instruction set, the rows of text/text_kernels.h; the
// function above calls the row of processIsa(). The SSE2 and AVX2 versions
// exist on x86-64 builds; each REQUIRES cpuRuns() of its set.
ShortDecimalRun readShortDecimalsScalar(std::string_view text, int64_t* out, size_t room);
#if defined(__x86_64__)
ShortDecimalRun readShortDecimalsSse2(std::string_view text, int64_t* out, size_t room);
ShortDecimalRun readShortDecimalsAvx2(std::string_view text, int64_t* out, size_t room);
#endif
