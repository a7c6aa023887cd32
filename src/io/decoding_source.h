#pragma once

// DecodingSource: the decoded bytes of a compressed file. It reads the
// descriptor with read(2), starting with the bytes already read to tell the
// format, and strings together the streams of the file as zcat, bzcat,
// xzcat and zstdcat do: a stream that ends is followed either by the end of
// the input or by the start of another stream of the same format; anything
// else is a TrailingData failure.
//
// Every byte decoded before a failure is handed out first; then read()
// returns 0 and failure() tells why. An input that ends inside a stream is
// CutShort.

#include <cstddef>
#include <memory>
#include <string_view>

#include "io/byte_source.h"
#include "io/decode/decoder.h"

class DecodingSource : public ByteSource {
 public:
  static constexpr size_t kInputSize = size_t{1} << 18;

  // Reads `fd` (owned by the caller, which keeps it open while this object
  // lives) after `head`, the first bytes of the file. `pipeLike`: reads of
  // `fd` may wait (a pipe, a FIFO, a terminal); then read() hands out what
  // it has decoded before it reads more, and, with `stopFd` >= 0, a read of
  // `fd` that waits ends (as at the end of the input) once `stopFd` becomes
  // readable.
  DecodingSource(int fd, std::string_view head, Compression format,
                 std::unique_ptr<Decoder> decoder, bool pipeLike, int stopFd = -1);

  // `hook` is not run: a read of a pipe that waits does so on behalf of the
  // decode thread, which must not touch the output.
  size_t read(char* dst, size_t size, const FlushHook& hook) override;
  ReadFailure failure() const override { return failure_; }

 private:
  // Moves the unread input to the front and reads more behind it; at the
  // end of the input (or on a failure, kept in failure_) sets inputEnded_.
  void readInput();
  // After a stream's end: true when decoding can go on (a next stream was
  // begun, or the input ended cleanly: done_), false when more input is
  // needed first.
  bool decideAfterStream(bool haveOutput);
  void fail(const ReadFailure& failure);

  const int fd_;
  const Compression format_;
  const bool pipeLike_;
  const int stopFd_;
  std::unique_ptr<Decoder> decoder_;
  std::unique_ptr<char[]> input_;
  size_t inputCapacity_;
  size_t inPos_ = 0;
  size_t inEnd_ = 0;
  bool inputEnded_ = false;
  bool betweenStreams_ = false;
  bool done_ = false;
  ReadFailure failure_;
};
