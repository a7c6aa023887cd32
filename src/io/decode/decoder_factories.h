#pragma once

// The decoders of io/decode/, one factory per library, and what their files
// share. Only the files of this folder include it; decoder.cc reaches the
// factories of this build through the generated list (decoders_built.h).

#include <cerrno>
#include <cstddef>
#include <memory>

#include "io/decode/decoder.h"

// Libraries that count in 32-bit sizes take at most this many bytes a call.
inline unsigned clampToUnsigned(size_t n) { return n > 0xffffffffu ? 0xffffffffu : unsigned(n); }

inline void setDecodeFailure(ReadFailure* failure, DecodeFailure kind, Compression format) {
  failure->decode = kind;
  failure->format = format;
}
inline void setOutOfMemory(ReadFailure* failure) { failure->error = ENOMEM; }

// A new D set up by its start(); null, with ENOMEM in *failure, when the
// library could not set it up.
template <typename D>
std::unique_ptr<Decoder> startDecoder(ReadFailure* failure) {
  auto decoder = std::make_unique<D>();
  if (decoder->start()) return decoder;
  setOutOfMemory(failure);
  return nullptr;
}

// A factory: a decoder set up for its first stream, or null with *failure set.
using DecoderFactory = std::unique_ptr<Decoder> (*)(ReadFailure* failure);

// One entry of the generated list: the format and the factory of its library.
struct BuiltDecoder {
  Compression format;
  DecoderFactory make;
};

// Defined only in the files that CMake builds (one per library found).
std::unique_ptr<Decoder> makeIsalGzipDecoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeZlibGzipDecoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeBzip2Decoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeXzDecoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeZstdDecoder(ReadFailure* failure);
