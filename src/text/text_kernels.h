#pragma once

// The kernel table of text/: one row of function pointers per instruction
// set (isa.h), each row the versions of the SIMD kernels of this folder
// built on that set's classifiers (byte_masks.h). A kernel without a version
// of its own for a set takes the next lower one (countByte runs SSE2 in the
// AVX2 row). The rows live as long as the program.
//
// textKernels() is the row of processIsa(), looked up once at its first call
// into a function-local static const (immutable after). The functions
// wordBlocks, countByte, sumPlainDecimals, sumPlainDecimalWords,
// readShortDecimals, lineRun and whitespaceBits64 of the module headers call through
// it (inline); the tests and fuzzers take every row that cpuRuns() allows and hold it
// against textKernels(Isa::Scalar).

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "text/isa.h"

// Of the module headers, which include this one: the table needs only their
// names.
struct WordBlock;                                           // whitespace_mask.h
struct ShortDecimalRun;                                     // short_decimals.h
struct LineRunRule;                                         // line_runs.h
__extension__ typedef unsigned __int128 PlainDecimalTotal;  // plain_decimal_sum.h

struct TextKernels {
  Isa isa;
  uint64_t (*whitespace64)(const char* s);  // the mask of s[0..64)
  size_t (*countByte)(const char* s, size_t n, char c);
  int (*wordBlocks)(const char* s, size_t n, WordBlock* blocks);
  bool (*sumPlainDecimals)(std::string_view text, PlainDecimalTotal* sum);
  bool (*sumPlainDecimalWords)(const char* text, size_t readable, const uint64_t* separators,
                               size_t from, size_t to, PlainDecimalTotal* sum);
  ShortDecimalRun (*readShortDecimals)(std::string_view text, int64_t* out, size_t room);
  size_t (*lineRun)(const char* text, size_t n, const LineRunRule& rule, size_t* lines);
};

// The row of `isa`. REQUIRES: cpuRuns(isa) before any of its kernels is
// called (the row itself may be looked at on any processor).
const TextKernels& textKernels(Isa isa);
// The row of processIsa(). Inline, as are the module functions that call
// through it, so that a call from a hot path costs a test of the static's
// guard and two loads, and no call of its own.
inline const TextKernels& textKernels() {
  static const TextKernels& chosen = textKernels(processIsa());
  return chosen;
}
