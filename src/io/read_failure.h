#pragma once

// ReadFailure: why reading an input ended early, as a value. Either a system
// call failed (an errno), or compressed data could not be decoded (a kind
// and the format). The io layer only reports it; run/messages words it.

#include <string_view>

// The formats an input may be compressed with, told by its first bytes.
enum class Compression : unsigned char { None, Gzip, Bzip2, Xz, Zstd };

enum class DecodeFailure : unsigned char {
  None,
  Damaged,       // the data breaks the format (or fails its check sum)
  CutShort,      // the input ends inside a compressed stream
  TrailingData,  // after a complete stream come bytes that start no other
  Unsupported,   // valid data that needs a feature or a window this build refuses
  NotBuiltIn,    // this build has no decoder for the format
};

struct ReadFailure {
  int error = 0;  // errno of the failed system call, or 0
  DecodeFailure decode = DecodeFailure::None;
  Compression format = Compression::None;  // the format of a decoding failure

  bool failed() const { return error != 0 || decode != DecodeFailure::None; }
};
