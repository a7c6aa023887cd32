#include "io/writer_pool.h"

#include <sched.h>

#include <algorithm>
#include <system_error>
#include <utility>

int usableCores() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

int writerThreadsFor(int cores, int maxThreads) {
  return std::clamp(cores - 1, 0, std::max(0, maxThreads));
}

WriterPool::WriterPool(int threads, int queueLimit, size_t bufferCapacity, WriteFile writeFile)
    : threadCount_(std::max(1, threads)),
      queueLimit_(static_cast<size_t>(std::max(1, queueLimit))),
      bufferCapacity_(bufferCapacity),
      writeFile_(std::move(writeFile)) {}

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
  return std::unique_ptr<char[]>(new char[bufferCapacity_]);
}

bool WriterPool::submit(const std::string& path, std::unique_ptr<char[]> buffer, size_t size) {
  if (finished_ || failed()) return false;
  if (workers_.empty()) startWorkers();
  Job job{nextSequence_++, path, std::move(buffer), size};
  if (workers_.empty()) {  // no thread could be started: write it here
    runJob(job);
    std::lock_guard<std::mutex> lock(mutex_);
    freeBuffers_.push_back(std::move(job.buffer));
    return !failure_;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  spaceFreed_.wait(lock, [this] { return queue_.size() < queueLimit_ || failure_; });
  if (failure_) return false;
  queue_.push_back(std::move(job));
  lock.unlock();
  jobReady_.notify_one();
  return true;
}

void WriterPool::startWorkers() {
  workers_.reserve(threadCount_);
  for (int i = 0; i < threadCount_; ++i) {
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
    // A failure is known: the waiting files come after it and are dropped.
    if (!failure_) {
      lock.unlock();
      spaceFreed_.notify_one();
      runJob(job);
      lock.lock();
    }
    freeBuffers_.push_back(std::move(job.buffer));
  }
}

void WriterPool::runJob(const Job& job) {
  FileWriteOutcome outcome = writeFile_(job.path, std::string_view(job.buffer.get(), job.size));
  if (outcome.ok()) return;
  std::lock_guard<std::mutex> lock(mutex_);
  recordFailure(job, outcome);
}

void WriterPool::recordFailure(const Job& job, const FileWriteOutcome& outcome) {
  if (!failure_ || job.sequence < failure_->sequence) {
    failure_ = Failure{job.sequence, job.path, outcome};
  }
  failed_.store(true, std::memory_order_release);
  spaceFreed_.notify_all();  // a submit() waiting for room gives up
}

std::optional<WriterPool::Failure> WriterPool::finish() {
  if (!finished_) {
    finished_ = true;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    jobReady_.notify_all();
    for (std::thread& worker : workers_) worker.join();
  }
  std::lock_guard<std::mutex> lock(mutex_);
  return failure_;
}
