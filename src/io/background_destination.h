#pragma once

// BackgroundDestination: a destination whose bytes reach another one
// (`target`, an AtomicFile say) on a thread of its own, so that the kernel's
// copy of one buffer overlaps the filling of the next. A BufferedWriter hands
// it whole buffers (takeBuffer(): the full one is swapped for the one written
// before, once that is done), so nothing is copied.
//
// Failures are those of `target`, kept as the first errno: the thread writes
// nothing after one, and takeBuffer(), write() and settle() return it. A
// failure is seen by the writer at its next hand-over or flush, at most one
// buffer later than a synchronous write would see it.
//
// write() (a piece too large for the writer's buffer) waits for the thread,
// then writes on the caller's thread. settle() waits until every byte taken
// is written: call it before `target` is committed, discarded or detached.
// Only one thread (the writer's) calls the members. The thread starts at the
// first hand-over and ends with the destination; `target` must outlive it.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <thread>

#include "io/output_destination.h"

class BackgroundDestination final : public OutputDestination {
 public:
  BackgroundDestination() = default;
  ~BackgroundDestination() override;
  BackgroundDestination(const BackgroundDestination&) = delete;
  BackgroundDestination& operator=(const BackgroundDestination&) = delete;

  // Writes to `target` from now on, with no failure. REQUIRES: settled (no
  // buffer in flight), as after settle().
  void reset(OutputDestination* target);

  int write(const char* data, size_t size) override;
  bool takesBuffers() const override { return true; }
  int takeBuffer(std::unique_ptr<char[]>* buffer, size_t size, size_t capacity) override;
  int settle() override;

 private:
  void run();
  // With mutex_ held: waits until no buffer is in flight.
  void waitIdle(std::unique_lock<std::mutex>* lock);

  OutputDestination* target_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::unique_ptr<char[]> inFlight_;  // the buffer the thread writes (or wrote)
  size_t inFlightCapacity_ = 0;
  size_t inFlightSize_ = 0;
  bool busy_ = false;  // inFlight_ holds bytes to write
  bool stopping_ = false;
  int error_ = 0;  // the first failure
  std::thread thread_;
};
