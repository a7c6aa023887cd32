/*
 * Runs a DecodingSource on its own thread and hands its output to the reader through a ring of
 * chunks. produce() fills the chunk at produced_ and read() empties the one at consumed_; both
 * counters only grow and change under the mutex, while the bytes are copied outside it. An end or
 * failure of the source is recorded once and reaches the reader after the last filled chunk.
 */
#include "io/decode_thread.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>

#include "io/decoding_source.h"

DecodeThread::DecodeThread() : stopEvent_(eventfd(0, EFD_CLOEXEC)) {}

void DecodeThread::start(std::unique_ptr<DecodingSource> source) {
  source_ = std::move(source);
  thread_ = std::thread([this] { produce(); });
}

DecodeThread::~DecodeThread() {
  // Without start() there is no thread to stop.
  if (!thread_.joinable()) return;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Set under the mutex, so that produce() cannot miss it between testing its condition and
    // going to sleep.
    stop_ = true;
  }
  freed_.notify_one();
  // Wakes a decoder that waits for a pipe.
  uint64_t one = 1;
  while (::write(stopEvent_.get(), &one, sizeof one) < 0 && errno == EINTR) {
  }
  thread_.join();
}

void DecodeThread::produce() {
  // The real hook must run on the reader's thread, so read() runs it instead.
  const FlushHook noHook;
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // The difference is the number of chunks filled but not yet given back.
      freed_.wait(lock, [this] { return stop_ || produced_ - consumed_ < kChunks; });
      if (stop_) return;
      index = produced_ % kChunks;
    }
    Chunk& chunk = chunks_[index];
    // Needs no lock: the reader does not touch this chunk until produced_ counts it.
    size_t n = source_->read(chunk.data.get(), kChunkSize, noHook);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (n == 0) {
        // Stored together with finished_, so failure() is final once read() has returned 0.
        failure_ = source_->failure();
        finished_ = true;
      } else {
        chunk.size = n;
        ++produced_;
      }
    }
    filled_.notify_one();
    if (n == 0) return;
  }
}

size_t DecodeThread::read(char* dst, size_t size, const FlushHook& hook) {
  for (;;) {
    // A held chunk stays the reader's until consumed_ moves on, so it is copied without the lock.
    if (holding_) {
      const Chunk& chunk = chunks_[consumed_ % kChunks];
      if (readPos_ < chunk.size) {
        size_t n = std::min(size, chunk.size - readPos_);
        std::memcpy(dst, chunk.data.get() + readPos_, n);
        readPos_ += n;
        return n;
      }
      {
        std::lock_guard<std::mutex> lock(mutex_);
        ++consumed_;
      }
      holding_ = false;
      readPos_ = 0;
      freed_.notify_one();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    if (produced_ == consumed_ && !finished_ && hook.active()) {
      // The read would wait: let what is written so far go out first.
      lock.unlock();
      hook.flushPending();
      lock.lock();
    }
    filled_.wait(lock, [this] { return produced_ > consumed_ || finished_; });
    // Finished and drained; chunks filled before the end are still delivered first.
    if (produced_ == consumed_) return 0;
    holding_ = true;
  }
}

ReadFailure DecodeThread::failure() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}
