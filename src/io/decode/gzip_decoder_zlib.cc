// gzip through zlib's inflate (window bits 15 + 16: a gzip wrapper only),
// which checks the CRC-32 and size of each member's trailer.

#include <zlib.h>

#include "io/decode/decoder_factories.h"

namespace {

class ZlibGzipDecoder : public Decoder {
 public:
  ~ZlibGzipDecoder() override {
    if (ready_) inflateEnd(&stream_);
  }
  bool start() {
    ready_ = inflateInit2(&stream_, 15 + 16) == Z_OK;
    return ready_;
  }

  Step decode(const char** in, const char* inEnd, char** out, char* outEnd, bool /*inputEnded*/,
              ReadFailure* failure) override {
    stream_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(*in));
    stream_.avail_in = clampToUnsigned(inEnd - *in);
    stream_.next_out = reinterpret_cast<Bytef*>(*out);
    stream_.avail_out = clampToUnsigned(outEnd - *out);
    int r = inflate(&stream_, Z_NO_FLUSH);
    *in = reinterpret_cast<const char*>(stream_.next_in);
    *out = reinterpret_cast<char*>(stream_.next_out);
    switch (r) {
      case Z_OK:
      case Z_BUF_ERROR:  // no progress was possible: the caller sees it
        return Step::Continue;
      case Z_STREAM_END: return Step::StreamEnd;
      case Z_MEM_ERROR: setOutOfMemory(failure); return Step::Failed;
      default:  // Z_DATA_ERROR, Z_NEED_DICT, Z_STREAM_ERROR
        setDecodeFailure(failure, DecodeFailure::Damaged, Compression::Gzip);
        return Step::Failed;
    }
  }

  bool reset(ReadFailure* failure) override {
    if (inflateReset(&stream_) == Z_OK) return true;
    setOutOfMemory(failure);
    return false;
  }

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<Decoder> makeZlibGzipDecoder(ReadFailure* failure) {
  return startDecoder<ZlibGzipDecoder>(failure);
}
