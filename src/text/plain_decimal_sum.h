#pragma once

// sumPlainDecimals: the sum of the whitespace-separated numbers of a text,
// taken straight from its digits without forming the numbers, as long as
// every word is a plain decimal number: 1 to 18 digits, and no leading 0
// unless the word is a lone "0" (a leading 0 makes a word octal to "%i").
// Whitespace as in chars.h. Anything else (a sign, a point, a letter, a
// longer number) makes the text not plain, and the caller reads it word by
// word instead.
//
// Why it is fast: over 64-byte blocks it finds, with SIMD compares, the
// digits that stand k places before the end of their word, adds each such
// set of digits with one SIMD sum (psadbw), and weighs the k-th sum by 10^k.
// A block is cut after its last separator so that no word crosses into the
// next one. There is no per-word or per-byte branch.
//
// The AVX2 version of sumPlainDecimalWords first tries a path for spans
// whose words have at most four digits (most counts): it takes the span in
// the 64-byte chunks of the masks, gives each digit its weight by place from
// the digit bytes shifted by one to four, and multiplies and adds them with
// pmaddubsw, in one pass whose loads never wait on the data. Any other span
// goes the general way.
//
// The version is the row of processIsa() in text/text_kernels.h (AVX2 or
// SSE2 on x86-64; the scalar per-word loop elsewhere or when forced). All of
// them give the same result; the tests hold them against each other.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/text_kernels.h"

__extension__ typedef unsigned __int128 PlainDecimalTotal;

// True when every word of `text` is plain; *sum is then the sum of the
// words (0 for a text without words). On false *sum is unspecified.
inline bool sumPlainDecimals(std::string_view text, PlainDecimalTotal* sum) {
  return textKernels().sumPlainDecimals(text, sum);
}

// The same for the words of text[from, to) where masks, not whitespace, say
// which bytes separate words: bit k of separators[j] is set when byte
// 64 * j + k is a separator (whatever its value). Bytes before `from` and at
// or past `to` count as separators, so a word cut by either end is taken as
// the part inside. This sums the channels of a spectrum block straight from
// its raw text, where a removed backslash separates words too
// (spectra/spectrum_text.h), without joining the text first.
//
// Reads separators[from / 64 .. (to - 1) / 64] and bytes of text[from,
// readable) only (up to 63 past `to` while they are readable, which is why
// a caller passes all it may read). REQUIRES: from <= to <= readable.
inline bool sumPlainDecimalWords(const char* text, size_t readable, const uint64_t* separators,
                                 size_t from, size_t to, PlainDecimalTotal* sum) {
  return textKernels().sumPlainDecimalWords(text, readable, separators, from, to, sum);
}

// The versions by instruction set, the rows of text/text_kernels.h; the
// functions above call the row of processIsa(). The scalar versions go word
// by word and test each byte. The SSE2 and AVX2 versions exist on x86-64
// builds; each REQUIRES cpuRuns() of its set.
bool sumPlainDecimalsScalar(std::string_view text, PlainDecimalTotal* sum);
bool sumPlainDecimalWordsScalar(const char* text, size_t readable, const uint64_t* separators,
                                size_t from, size_t to, PlainDecimalTotal* sum);
#if defined(__x86_64__)
bool sumPlainDecimalsSse2(std::string_view text, PlainDecimalTotal* sum);
bool sumPlainDecimalWordsSse2(const char* text, size_t readable, const uint64_t* separators,
                              size_t from, size_t to, PlainDecimalTotal* sum);
bool sumPlainDecimalsAvx2(std::string_view text, PlainDecimalTotal* sum);
bool sumPlainDecimalWordsAvx2(const char* text, size_t readable, const uint64_t* separators,
                              size_t from, size_t to, PlainDecimalTotal* sum);
#endif
