// gzip through ISA-L's igzip inflate. With crc_flag ISAL_GZIP it reads the
// member's header, checks the CRC-32 and size of its trailer, and stops at
// the member's end (block_state ISAL_BLOCK_FINISH).

#include <isa-l/igzip_lib.h>

#include "io/decode/decoder_factories.h"

namespace {

class IsalGzipDecoder : public Decoder {
 public:
  IsalGzipDecoder() { start(); }

  Step decode(const char** in, const char* inEnd, char** out, char* outEnd, bool /*inputEnded*/,
              ReadFailure* failure) override {
    state_->next_in = reinterpret_cast<uint8_t*>(const_cast<char*>(*in));
    state_->avail_in = clampToUnsigned(inEnd - *in);
    state_->next_out = reinterpret_cast<uint8_t*>(*out);
    state_->avail_out = clampToUnsigned(outEnd - *out);
    int r = isal_inflate(state_.get());
    *in = reinterpret_cast<const char*>(state_->next_in);
    *out = reinterpret_cast<char*>(state_->next_out);
    switch (r) {
      case ISAL_DECOMP_OK:
      case ISAL_END_INPUT:
      case ISAL_OUT_OVERFLOW:
        return state_->block_state == ISAL_BLOCK_FINISH ? Step::StreamEnd : Step::Continue;
      case ISAL_UNSUPPORTED_METHOD:
        setDecodeFailure(failure, DecodeFailure::Unsupported, Compression::Gzip);
        return Step::Failed;
      default:  // invalid block, symbol, distance, wrapper; wrong check sum; a dictionary
        setDecodeFailure(failure, DecodeFailure::Damaged, Compression::Gzip);
        return Step::Failed;
    }
  }

  bool reset(ReadFailure* /*failure*/) override {
    start();
    return true;
  }

 private:
  void start() {
    isal_inflate_init(state_.get());
    state_->crc_flag = ISAL_GZIP;
  }

  std::unique_ptr<inflate_state> state_ = std::make_unique<inflate_state>();
};

}  // namespace

std::unique_ptr<Decoder> makeIsalGzipDecoder(ReadFailure* /*failure*/) {
  return std::make_unique<IsalGzipDecoder>();
}
