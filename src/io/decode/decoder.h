#pragma once

// Decoder: one compressed format's library behind one interface. It decodes
// a single stream (a gzip member, a bzip2 stream, an xz file, a zstd frame);
// DecodingSource strings the streams of a file together.

#include <memory>

#include "io/read_failure.h"

class Decoder {
 public:
  enum class Step {
    Continue,   // more input or more output room is needed
    StreamEnd,  // a stream ended where *in now points
    Failed,     // *failure says why; the decoder is not to be used again
  };

  virtual ~Decoder() = default;

  // Decodes from [*in, inEnd) into [*out, outEnd), moving both pointers past
  // what was consumed and produced. `inputEnded`: nothing follows the given
  // input. A call with room for output and input left always makes
  // progress or fails.
  virtual Step decode(const char** in, const char* inEnd, char** out, char* outEnd, bool inputEnded,
                      ReadFailure* failure) = 0;

  // Makes the decoder ready for a further stream after StreamEnd. False,
  // with *failure set, when it cannot be.
  virtual bool reset(ReadFailure* failure) = 0;
};

// True when this build links the format's decoder (None is always true).
bool compressionBuiltIn(Compression format);

// A decoder for `format`; null when this build has none (see
// compressionBuiltIn()) or, with *failure set to its errno, when the
// library could not set one up.
std::unique_ptr<Decoder> makeDecoder(Compression format, ReadFailure* failure);
