// bzip2 through libbz2; each stream ends with BZ_STREAM_END after its
// combined CRC was checked.

#include <bzlib.h>

#include "io/decode/decoder_factories.h"

namespace {

// Decodes one bzip2 stream at a time, lending the caller's buffers to libbz2 for each call and
// handing the advanced pointers back. ready_ is true only while libbz2 holds state that stop()
// must free.
class Bzip2Decoder : public Decoder {
 public:
  ~Bzip2Decoder() override { stop(); }

  bool start() {
    stream_ = bz_stream{};
    ready_ = BZ2_bzDecompressInit(&stream_, 0, 0) == BZ_OK;
    return ready_;
  }

  Step decode(const char** in, const char* inEnd, char** out, char* outEnd, bool /*inputEnded*/,
              ReadFailure* failure) override {
    stream_.next_in = const_cast<char*>(*in);
    // A span of 4 GiB or more is cut to 0xffffffff bytes; the rest waits for later calls.
    stream_.avail_in = clampToUnsigned(inEnd - *in);
    stream_.next_out = *out;
    stream_.avail_out = clampToUnsigned(outEnd - *out);
    int r = BZ2_bzDecompress(&stream_);
    *in = stream_.next_in;
    *out = stream_.next_out;
    switch (r) {
      // Input that runs out mid-stream also gives BZ_OK, so truncation is not reported here.
      case BZ_OK: return Step::Continue;
      case BZ_STREAM_END: return Step::StreamEnd;
      case BZ_MEM_ERROR: setOutOfMemory(failure); return Step::Failed;
      default:  // BZ_DATA_ERROR, BZ_DATA_ERROR_MAGIC, BZ_PARAM_ERROR
        setDecodeFailure(failure, DecodeFailure::Damaged, Compression::Bzip2);
        return Step::Failed;
    }
  }

  bool reset(ReadFailure* failure) override {
    // Must precede start(), which zeroes stream_ and would leak the old state.
    stop();
    if (start()) return true;
    setOutOfMemory(failure);
    return false;
  }

 private:
  void stop() {
    if (ready_) BZ2_bzDecompressEnd(&stream_);
    ready_ = false;
  }

  bz_stream stream_{};
  bool ready_ = false;
};

}  // namespace

std::unique_ptr<Decoder> makeBzip2Decoder(ReadFailure* failure) {
  return startDecoder<Bzip2Decoder>(failure);
}
