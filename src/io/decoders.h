#pragma once

// The decoders this build links, one function per library; only
// decoder.cc calls them, each under the SCANSIFT_HAVE_* switch that CMake
// sets when it found the library.

#include <cerrno>
#include <cstddef>
#include <memory>

#include "io/decoder.h"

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

std::unique_ptr<Decoder> makeIsalGzipDecoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeZlibGzipDecoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeBzip2Decoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeXzDecoder(ReadFailure* failure);
std::unique_ptr<Decoder> makeZstdDecoder(ReadFailure* failure);
