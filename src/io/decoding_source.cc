/*
 * Turns the compressed bytes of a descriptor into one run of decoded bytes. Each round of the loop
 * in read() does one thing: settle what follows an ended stream, refill the empty buffer, or run
 * the decoder on input_ from inPos_ to inEnd_. done_ stops the loop for good, after a clean end, a
 * failure or a stop request.
 */
#include "io/decoding_source.h"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "io/compression.h"

DecodingSource::DecodingSource(int fd, std::string_view head, Compression format,
                               std::unique_ptr<Decoder> decoder, bool pipeLike, int stopFd)
    : fd_(fd),
      format_(format),
      pipeLike_(pipeLike),
      stopFd_(stopFd),
      decoder_(std::move(decoder)),
      inputCapacity_(std::max(kInputSize, head.size())) {
  input_ = std::make_unique<char[]>(inputCapacity_);
  if (!head.empty()) std::memcpy(input_.get(), head.data(), head.size());
  inEnd_ = head.size();
}

void DecodingSource::fail(const ReadFailure& failure) {
  failure_ = failure;
  done_ = true;
}

void DecodingSource::readInput() {
  size_t unread = inEnd_ - inPos_;
  // Unread bytes stay in one piece at the front: 3 bytes left at offset 1000 move to 0, and new
  // data lands at offset 3. Room must remain behind them, as a read of size 0 returns 0 and would
  // pass for the end of the input.
  if (inPos_ > 0) {
    std::memmove(input_.get(), input_.get() + inPos_, unread);
    inPos_ = 0;
    inEnd_ = unread;
  }
  for (;;) {
    // The poll has no time limit, so stopFd_ is what can end a wait on a silent pipe. It is
    // checked before the read and wins when both are ready.
    if (pipeLike_ && stopFd_ >= 0) {
      pollfd fds[2] = {{fd_, POLLIN, 0}, {stopFd_, POLLIN, 0}};
      int r = poll(fds, 2, -1);
      if (r < 0 && errno == EINTR) continue;
      if (r > 0 && (fds[1].revents & POLLIN) != 0) {
        // The reader has gone: end quietly, nobody reads the rest.
        inputEnded_ = true;
        done_ = true;
        return;
      }
    }
    ssize_t n = ::read(fd_, input_.get() + inEnd_, inputCapacity_ - inEnd_);
    if (n > 0) {
      inEnd_ += static_cast<size_t>(n);
      return;
    }
    if (n < 0 && errno == EINTR) continue;
    inputEnded_ = true;
    if (n < 0) fail(ReadFailure{errno, DecodeFailure::None, Compression::None});
    return;
  }
}

bool DecodingSource::decideAfterStream(bool haveOutput) {
  std::string_view rest(input_.get() + inPos_, inEnd_ - inPos_);
  if (rest.empty() && inputEnded_) {
    done_ = true;
    return true;
  }
  bool undecided = false;
  Compression next = detectCompression(rest, &undecided);
  // The bytes so far are too few to name a format. On a pipe, output in hand goes out first;
  // betweenStreams_ stays set, so the next read() comes back to this question. Once the input has
  // ended, undecided bytes count as trailing data.
  if (next == Compression::None && undecided && !inputEnded_) {
    if (haveOutput && pipeLike_) return false;
    readInput();
    return true;
  }
  if (next != format_) {
    fail(ReadFailure{0, DecodeFailure::TrailingData, format_});
    return true;
  }
  ReadFailure failure;
  if (!decoder_->reset(&failure)) {
    fail(failure);
    return true;
  }
  betweenStreams_ = false;
  return true;
}

size_t DecodingSource::read(char* dst, size_t size, const FlushHook& /*hook*/) {
  char* out = dst;
  char* const outEnd = dst + size;
  while (out < outEnd && !done_) {
    bool haveOutput = out > dst;
    if (betweenStreams_) {
      if (!decideAfterStream(haveOutput)) break;
      continue;
    }
    // After the end of the input the decoder still runs on an empty range, to give out what it
    // holds. When that moves neither pointer, the stream is CutShort.
    if (inPos_ == inEnd_ && !inputEnded_) {
      // On a pipe, hand out what is decoded before a read that may wait.
      if (haveOutput && pipeLike_) break;
      readInput();
      continue;
    }
    const char* const inBefore = input_.get() + inPos_;
    const char* in = inBefore;
    char* const outBefore = out;
    ReadFailure failure;
    Decoder::Step step =
        decoder_->decode(&in, input_.get() + inEnd_, &out, outEnd, inputEnded_, &failure);
    inPos_ = static_cast<size_t>(in - input_.get());
    // out has already moved past what this call decoded, so those bytes are still returned; the
    // next read() finds done_ set and returns 0.
    if (step == Decoder::Step::Failed) {
      fail(failure);
    } else if (step == Decoder::Step::StreamEnd) {
      betweenStreams_ = true;
    } else if (in == inBefore && out == outBefore && (inputEnded_ || inPos_ < inEnd_)) {
      // No progress with room for output: the stream needs input that will
      // never come, or the decoder refuses what it has.
      fail(ReadFailure{0, inputEnded_ ? DecodeFailure::CutShort : DecodeFailure::Damaged, format_});
    }
  }
  return static_cast<size_t>(out - dst);
}
