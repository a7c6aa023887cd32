/*
 * Passes one buffer at a time between the caller and a writing thread, under one mutex and one
 * condition variable. takeBuffer() fills the in-flight slot and raises busy_; run() writes the
 * slot and lowers it. The caller's side waits for busy_ to fall before it touches target_ or
 * error_, so the two threads never write the target at once.
 */
#include "io/background_destination.h"

#include <utility>

BackgroundDestination::~BackgroundDestination() {
  if (!thread_.joinable()) return;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    waitIdle(&lock);
    stopping_ = true;
  }
  // stopping_ was set under the mutex, so run() cannot miss it between testing its condition and
  // going to sleep.
  changed_.notify_all();
  thread_.join();
}

void BackgroundDestination::reset(OutputDestination* target) {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(&lock);
  target_ = target;
  error_ = 0;
}

void BackgroundDestination::waitIdle(std::unique_lock<std::mutex>* lock) {
  changed_.wait(*lock, [this] { return !busy_; });
}

int BackgroundDestination::write(const char* data, size_t size) {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(&lock);
  if (error_ == 0) error_ = target_->write(data, size);
  return error_;
}

int BackgroundDestination::takeBuffer(std::unique_ptr<char[]>* buffer, size_t size,
                                      size_t capacity) {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(&lock);
  // On these returns the caller keeps its own buffer, as no swap has happened yet.
  if (error_ != 0 || size == 0) return error_;
  if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
  // The buffer written last comes back; the first hand-over makes one.
  std::unique_ptr<char[]> free = std::move(inFlight_);
  // The caller goes on filling what it gets back up to `capacity`, so a buffer of another size
  // cannot be reused.
  if (!free || inFlightCapacity_ != capacity)
    free = std::make_unique_for_overwrite<char[]>(capacity);
  inFlight_ = std::move(*buffer);
  inFlightCapacity_ = capacity;
  inFlightSize_ = size;
  *buffer = std::move(free);
  busy_ = true;
  lock.unlock();
  changed_.notify_all();
  return 0;
}

int BackgroundDestination::settle() {
  std::unique_lock<std::mutex> lock(mutex_);
  waitIdle(&lock);
  return error_;
}

void BackgroundDestination::run() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    changed_.wait(lock, [this] { return busy_ || stopping_; });
    // busy_ is tested before stopping_ matters, so a buffer already handed over is written before
    // the thread ends.
    if (!busy_) return;
    // The bytes are the thread's until busy_ falls: write them unlocked.
    const char* data = inFlight_.get();
    const size_t size = inFlightSize_;
    lock.unlock();
    const int error = target_->write(data, size);
    lock.lock();
    if (error_ == 0) error_ = error;
    busy_ = false;
    changed_.notify_all();
  }
}
