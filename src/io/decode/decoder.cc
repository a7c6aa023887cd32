#include "io/decode/decoder.h"

#include "io/decode/decoders_built.h"

namespace {

const BuiltDecoder* findDecoder(Compression format) {
  // The list holds one decoder per format at most (for gzip ISA-L, about 2.5
  // times as fast as zlib here, or zlib where ISA-L is not packaged).
  for (const BuiltDecoder& d : kDecodersBuilt) {
    if (d.format == format) return &d;
  }
  return nullptr;
}

}  // namespace

bool compressionBuiltIn(Compression format) {
  return format == Compression::None || findDecoder(format) != nullptr;
}

std::unique_ptr<Decoder> makeDecoder(Compression format, ReadFailure* failure) {
  const BuiltDecoder* d = findDecoder(format);
  return d ? d->make(failure) : nullptr;
}
