#pragma once

// DecodeThread: runs a DecodingSource on a thread of its own, so that the
// reader parses one piece while the next is decoded. The pieces travel
// through a fixed ring of kChunks buffers of kChunkSize bytes: the decoder
// waits when all are full, so memory stays the same whatever the size of
// the input. Destroying the object stops the thread (also one waiting for
// a pipe) and joins it; the caller then closes the descriptor.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "io/byte_source.h"
#include "io/file_descriptor.h"

class DecodingSource;

class DecodeThread : public ByteSource {
 public:
  static constexpr size_t kChunks = 4;
  static constexpr size_t kChunkSize = size_t{1} << 20;

  // Makes the descriptor that stops the decoder's waits; stopFd() is -1
  // when it could not be made (then use the source without a thread).
  DecodeThread();
  int stopFd() const { return stopEvent_.get(); }
  // Starts the decode thread on `source`, which was made with stopFd().
  // REQUIRES: stopFd() >= 0; called once.
  void start(std::unique_ptr<DecodingSource> source);
  ~DecodeThread() override;
  DecodeThread(const DecodeThread&) = delete;
  DecodeThread& operator=(const DecodeThread&) = delete;

  // Runs `hook` when no decoded piece is ready, before it waits for one.
  // REQUIRES: start() was called.
  size_t read(char* dst, size_t size, const FlushHook& hook) override;
  ReadFailure failure() const override;

 private:
  struct Chunk {
    std::unique_ptr<char[]> data = std::make_unique<char[]>(kChunkSize);
    size_t size = 0;
  };
  void produce();  // the decode thread's loop

  std::unique_ptr<DecodingSource> source_;  // used by the decode thread only
  Chunk chunks_[kChunks];
  FileDescriptor stopEvent_;

  mutable std::mutex mutex_;
  std::condition_variable filled_;  // a chunk was handed over, or the end
  std::condition_variable freed_;   // a chunk was given back, or stop
  // Guarded by mutex_. Chunk i % kChunks belongs to the decode thread while
  // consumed_ + kChunks > i >= produced_, to the reader while
  // consumed_ <= i < produced_.
  size_t produced_ = 0;
  size_t consumed_ = 0;
  bool finished_ = false;  // the source has ended; failure_ is final
  bool stop_ = false;
  ReadFailure failure_;

  // The reader's place in chunk consumed_ % kChunks, while it holds one.
  bool holding_ = false;
  size_t readPos_ = 0;

  std::thread thread_;
};
