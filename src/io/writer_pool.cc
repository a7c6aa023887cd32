#include "io/writer_pool.h"

#include <sched.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <new>
#include <system_error>
#include <utility>

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int writerThreadsFor(int cores, int maxThreads) {
  // A negative maxThreads counts as 0, since std::clamp needs ordered bounds. With maxThreads 4, 3
  // cores give 2 threads and 15 give 4.
  return std::clamp(cores - 1, 0, std::max(0, maxThreads));
}

namespace {

// With queuedFiles at 0 an empty queue would count as full, and submit() would take the front of
// an empty deque.
WriterPool::Limits sane(WriterPool::Limits limits) {
  limits.threads = std::max(1, limits.threads);
  limits.queuedFiles = std::max(1, limits.queuedFiles);
  return limits;
}

// Gives the pages of `buffer` from `keep` bytes on, up to `used`, back to the
// system; they read as zeros when touched again.
void releasePagesBeyond(char* buffer, size_t keep, size_t used) {
  if (used <= keep) return;
  const uintptr_t page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  // Rounds the start up and the end down, so that no page holding kept bytes is dropped. With
  // 4096-byte pages, a buffer 16 bytes into a page, keep 65536 and used 70000, both land on offset
  // 69632 and nothing is released.
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(buffer) + keep + page - 1) & ~(page - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(buffer) + used) & ~(page - 1);
  if (begin < end) (void)madvise(reinterpret_cast<void*>(begin), end - begin, MADV_DONTNEED);
}

}  // namespace

WriterPool::WriterPool(const Limits& limits, WriteFile writeFile)
    : limits_(sane(limits)), writeFile_(std::move(writeFile)) {
  // keepBuffer() never allocates (a worker must not throw): room for every
  // buffer that can pass through the pool.
  freeBuffers_.reserve(static_cast<size_t>(limits_.queuedFiles + limits_.threads) + 2);
}

WriterPool::~WriterPool() { (void)finish(); }

std::unique_ptr<char[]> WriterPool::takeBuffer() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!freeBuffers_.empty()) {
      std::unique_ptr<char[]> buffer = std::move(freeBuffers_.back());
      freeBuffers_.pop_back();
      return buffer;
    }
  }
  return std::unique_ptr<char[]>(new char[limits_.bufferCapacity]);
}

bool WriterPool::submit(const std::string& path, std::unique_ptr<char[]> buffer, size_t size) {
  if (finished_ || failed()) return false;
  if (workers_.empty()) startWorkers();
  Job job{nextSequence_++, path, std::move(buffer), size};
  if (workers_.empty()) {  // no thread could be started: write it here
    runJob(job);
    std::lock_guard<std::mutex> lock(mutex_);
    keepBuffer(&job);
    return !failure_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // A full queue: rather than wait, this thread writes the oldest waiting
  // file itself, as a worker would.
  while (queueFull() && !failure_) {
    Job oldest = std::move(queue_.front());
    queue_.pop_front();
    queuedBytes_ -= oldest.size;
    // runJob() locks the mutex itself to record a failure, so holding it here would deadlock.
    // Workers may change the queue meanwhile, hence the new test on each round.
    lock.unlock();
    runJob(oldest);
    lock.lock();
    keepBuffer(&oldest);
  }
  if (failure_) return false;
  queuedBytes_ += job.size;
  queue_.push_back(std::move(job));
  lock.unlock();
  jobReady_.notify_one();
  return true;
}

bool WriterPool::queueFull() const {
  return queue_.size() >= static_cast<size_t>(limits_.queuedFiles) ||
         (!queue_.empty() && queuedBytes_ >= limits_.queuedBytes);
}

void WriterPool::startWorkers() {
  workers_.reserve(limits_.threads);
  for (int i = 0; i < limits_.threads; ++i) {
    try {
      workers_.emplace_back([this] { workerLoop(); });
    } catch (const std::system_error&) {
      break;  // the threads started so far do the work
    }
  }
}

void WriterPool::workerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    jobReady_.wait(lock, [this] { return !queue_.empty() || stopping_; });
    if (queue_.empty()) return;  // stopping, and nothing left
    Job job = std::move(queue_.front());
    queue_.pop_front();
    // Counts waiting text only: a file being written no longer fills the queue.
    queuedBytes_ -= job.size;
    // A failure is known: the waiting files come after it and are dropped.
    if (!failure_) {
      lock.unlock();
      runJob(job);
      lock.lock();
    }
    keepBuffer(&job);
  }
}

void WriterPool::keepBuffer(Job* job) {
  if (freeBuffers_.size() < freeBuffers_.capacity()) freeBuffers_.push_back(std::move(job->buffer));
}

void WriterPool::runJob(const Job& job) {
  FileWriteOutcome outcome;
  try {
    outcome = writeFile_(job.path, std::string_view(job.buffer.get(), job.size));
  } catch (const std::bad_alloc&) {
    outcome.error = ENOMEM;
  }
  releasePagesBeyond(job.buffer.get(), kKeptResident, job.size);
  if (outcome.ok()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  try {
    recordFailure(job, outcome);
  } catch (const std::bad_alloc&) {
    failed_.store(true, std::memory_order_release);  // finish() then has no Failure to give
  }
}

void WriterPool::recordFailure(const Job& job, const FileWriteOutcome& outcome) {
  // Failures can arrive out of order: after file 5 fails, a failure of file 3 replaces it, one of
  // file 7 does not.
  if (!failure_ || job.sequence < failure_->sequence) {
    failure_ = Failure{job.sequence, job.path, outcome};
  }
  failed_.store(true, std::memory_order_release);
}

std::optional<WriterPool::Failure> WriterPool::finish() {
  if (!finished_) {
    finished_ = true;
    {
      // Under the mutex, so that a worker between testing its wait condition and falling asleep
      // cannot miss the wake-up.
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}
