// zstd through libzstd's streaming decoder. A frame has ended when
// ZSTD_decompressStream returns 0 (all of it decoded and flushed). The
// window limit is the library's default (128 MiB), as for zstdcat.

#include <zstd.h>
#include <zstd_errors.h>

#include "io/decode/decoder_factories.h"

namespace {

class ZstdDecoder : public Decoder {
 public:
  ~ZstdDecoder() override { ZSTD_freeDCtx(context_); }
  bool start() { return (context_ = ZSTD_createDCtx()) != nullptr; }

  Step decode(const char** in, const char* inEnd, char** out, char* outEnd, bool /*inputEnded*/,
              ReadFailure* failure) override {
    ZSTD_inBuffer input{*in, static_cast<size_t>(inEnd - *in), 0};
    ZSTD_outBuffer output{*out, static_cast<size_t>(outEnd - *out), 0};
    size_t r = ZSTD_decompressStream(context_, &output, &input);
    *in += input.pos;
    *out += output.pos;
    if (!ZSTD_isError(r)) return r == 0 ? Step::StreamEnd : Step::Continue;
    switch (ZSTD_getErrorCode(r)) {
      case ZSTD_error_memory_allocation: setOutOfMemory(failure); break;
      case ZSTD_error_frameParameter_windowTooLarge:
      case ZSTD_error_frameParameter_unsupported:
      case ZSTD_error_dictionary_wrong:
        setDecodeFailure(failure, DecodeFailure::Unsupported, Compression::Zstd);
        break;
      default: setDecodeFailure(failure, DecodeFailure::Damaged, Compression::Zstd); break;
    }
    return Step::Failed;
  }

  bool reset(ReadFailure* /*failure*/) override {
    ZSTD_DCtx_reset(context_, ZSTD_reset_session_only);
    return true;
  }

 private:
  ZSTD_DCtx* context_ = nullptr;
};

}  // namespace

std::unique_ptr<Decoder> makeZstdDecoder(ReadFailure* failure) {
  return startDecoder<ZstdDecoder>(failure);
}
