// xz through liblzma. LZMA_CONCATENATED makes one decoder read every stream
// of the file and the stream padding between them, as xzcat does; it then
// reports the end only when told that the input has ended (LZMA_FINISH).
// No memory limit is set, like xz's own default for decompression.

#include <lzma.h>

#include <cstdint>

#include "io/decoders.h"

namespace {

class XzDecoder : public Decoder {
 public:
  ~XzDecoder() override { lzma_end(&stream_); }

  bool start() { return lzma_stream_decoder(&stream_, UINT64_MAX, LZMA_CONCATENATED) == LZMA_OK; }

  Step decode(const char** in, const char* inEnd, char** out, char* outEnd, bool inputEnded,
              ReadFailure* failure) override {
    stream_.next_in = reinterpret_cast<const uint8_t*>(*in);
    stream_.avail_in = static_cast<size_t>(inEnd - *in);
    stream_.next_out = reinterpret_cast<uint8_t*>(*out);
    stream_.avail_out = static_cast<size_t>(outEnd - *out);
    lzma_ret r = lzma_code(&stream_, inputEnded ? LZMA_FINISH : LZMA_RUN);
    *in = reinterpret_cast<const char*>(stream_.next_in);
    *out = reinterpret_cast<char*>(stream_.next_out);
    switch (r) {
      case LZMA_OK: return Step::Continue;
      case LZMA_STREAM_END: return Step::StreamEnd;
      case LZMA_BUF_ERROR:
        if (!inputEnded) return Step::Continue;
        setDecodeFailure(failure, DecodeFailure::CutShort, Compression::Xz);
        return Step::Failed;
      case LZMA_MEM_ERROR:
      case LZMA_MEMLIMIT_ERROR: setOutOfMemory(failure); return Step::Failed;
      case LZMA_OPTIONS_ERROR:
        setDecodeFailure(failure, DecodeFailure::Unsupported, Compression::Xz);
        return Step::Failed;
      default:  // LZMA_DATA_ERROR, LZMA_FORMAT_ERROR, LZMA_PROG_ERROR
        setDecodeFailure(failure, DecodeFailure::Damaged, Compression::Xz);
        return Step::Failed;
    }
  }

  bool reset(ReadFailure* failure) override {
    if (start()) return true;
    setOutOfMemory(failure);
    return false;
  }

 private:
  lzma_stream stream_ = LZMA_STREAM_INIT;
};

}  // namespace

std::unique_ptr<Decoder> makeXzDecoder(ReadFailure* failure) {
  return startDecoder<XzDecoder>(failure);
}
