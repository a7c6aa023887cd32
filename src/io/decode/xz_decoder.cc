// xz through liblzma, one stream at a time like the other formats, so that
// DecodingSource tells what follows a stream: another xz stream, or bytes
// that are not xz data. The stream padding the format allows after a stream
// (null bytes, a multiple of four) is passed over here, before the end of
// the stream is reported. No memory limit is set, like xz's own default for
// decompression.

#include <lzma.h>

#include <cstdint>

#include "io/decode/decoder_factories.h"

namespace {

class XzDecoder : public Decoder {
 public:
  ~XzDecoder() override { lzma_end(&stream_); }

  bool start() {
    inPadding_ = false;
    padding_ = 0;
    return lzma_stream_decoder(&stream_, UINT64_MAX, 0) == LZMA_OK;
  }

  Step decode(const char** in, const char* inEnd, char** out, char* outEnd, bool inputEnded,
              ReadFailure* failure) override {
    if (inPadding_) return passPadding(in, inEnd, inputEnded, failure);
    stream_.next_in = reinterpret_cast<const uint8_t*>(*in);
    stream_.avail_in = static_cast<size_t>(inEnd - *in);
    stream_.next_out = reinterpret_cast<uint8_t*>(*out);
    stream_.avail_out = static_cast<size_t>(outEnd - *out);
    lzma_ret r = lzma_code(&stream_, inputEnded ? LZMA_FINISH : LZMA_RUN);
    *in = reinterpret_cast<const char*>(stream_.next_in);
    *out = reinterpret_cast<char*>(stream_.next_out);
    switch (r) {
      case LZMA_OK: return Step::Continue;
      case LZMA_STREAM_END: inPadding_ = true; return passPadding(in, inEnd, inputEnded, failure);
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
  // After a stream: null bytes up to the next other byte or the end of the
  // input, whose count must be a multiple of four.
  Step passPadding(const char** in, const char* inEnd, bool inputEnded, ReadFailure* failure) {
    while (*in < inEnd && **in == '\0') {
      ++*in;
      ++padding_;
    }
    if (*in == inEnd && !inputEnded) return Step::Continue;
    if (padding_ % 4 != 0) {
      setDecodeFailure(failure, DecodeFailure::Damaged, Compression::Xz);
      return Step::Failed;
    }
    return Step::StreamEnd;
  }

  lzma_stream stream_ = LZMA_STREAM_INIT;
  bool inPadding_ = false;
  size_t padding_ = 0;
};

}  // namespace

std::unique_ptr<Decoder> makeXzDecoder(ReadFailure* failure) {
  return startDecoder<XzDecoder>(failure);
}
