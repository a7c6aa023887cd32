#pragma once

// WriterPool: writes whole files on worker threads, so that creating many
// small files in one directory (the costly part of a split into per-scan
// files) overlaps with reading the input and with each other.
//
// The caller (one thread) hands over finished files in order with submit():
// a path and a buffer holding the file's text. The pool owns the buffer
// until the file is written, then keeps it for takeBuffer() to hand out
// again. When the waiting files reach Limits::queuedFiles or
// Limits::queuedBytes, submit() does not sleep: the caller writes the oldest
// waiting file itself, as a worker would, and so keeps working on a machine
// whose cores are all busy writing. Memory stays bounded: at most
// queuedFiles + threads + 1 buffers pass through the pool, and a buffer gives
// its pages beyond kKeptResident back to the system once its file is written.
// What stays resident for the texts is below queuedBytes plus one file, plus
// a file for each thread and the caller, plus kKeptResident for each buffer.
//
// Files are written as AtomicFiles by the WriteFile the caller gives: a file
// whose writing fails is never put in place, so a full disk leaves no file
// cut short under its name.
//
// Running out of memory on a worker counts as a failed write (ENOMEM) of
// the file it was writing; nothing a worker does lets an exception out.
//
// Failure: a file whose write fails is kept as a Failure; from then on
// submit() refuses new files and the workers drop, unwritten, the files that
// still wait (they come after the failed one). Files a worker had already
// begun are finished, so after finish() every file before the earliest
// failure in submission order has been written, and that failure is the one
// returned. The calling thread learns of a failure through failed() or a
// refused submit(); the pool never writes messages.
//
// The workers start at the first submit(), so a run that hands over nothing
// starts no thread. Should no thread be startable, submit() writes the file
// itself.

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/atomic_file.h"

// The number of cores this process may run on (its CPU affinity), at least 1.
int usableCores();

// Writer threads for a machine of `cores` cores: none with one core (the
// main thread alone is fastest), else fewer than the cores and at most
// `maxThreads`.
int writerThreadsFor(int cores, int maxThreads);

class WriterPool {
 public:
  // Writes one whole file; called on the worker threads, for distinct paths
  // at once (writeWholeFile() with the inputs refused, say; a test may inject
  // faults and delays).
  using WriteFile = std::function<FileWriteOutcome(const std::string& path, std::string_view text)>;

  struct Failure {
    long long sequence = 0;  // the file's position in submission order, from 0
    std::string path;
    FileWriteOutcome outcome;
  };

  struct Limits {
    int threads = 1;               // at least 1
    int queuedFiles = 2;           // files waiting for a thread, at least 1
    size_t queuedBytes = 1 << 24;  // their text; a file alone may exceed it
    size_t bufferCapacity = 1 << 20;
  };
  // The part of a kept buffer that stays resident after its file is written
  // (about 1% of the scans of a typical file are larger).
  static constexpr size_t kKeptResident = size_t{64} << 10;

  WriterPool(const Limits& limits, WriteFile writeFile);
  // Finishes (see finish()) when the caller has not.
  ~WriterPool();
  WriterPool(const WriterPool&) = delete;
  WriterPool& operator=(const WriterPool&) = delete;

  // A buffer of bufferCapacity bytes for the next file's text: one given
  // back by a worker, or a new one.
  std::unique_ptr<char[]> takeBuffer();

  // Hands over the file `path` with the first `size` bytes of `buffer`
  // (from takeBuffer()). While the queue is full, writes the oldest waiting
  // file on the calling thread first (see above). Returns false, and writes
  // nothing more, once a failure is known or after finish().
  bool submit(const std::string& path, std::unique_ptr<char[]> buffer, size_t size);

  // A write has failed: the caller should stop handing over files.
  bool failed() const { return failed_.load(std::memory_order_acquire); }

  // Waits until every file handed over is written (or dropped after a
  // failure) and stops the workers. Returns the failure of the earliest file
  // in submission order among those that failed, if any. Later calls return
  // the same.
  std::optional<Failure> finish();

 private:
  struct Job {
    long long sequence;
    std::string path;
    std::unique_ptr<char[]> buffer;
    size_t size;
  };

  void startWorkers();
  void workerLoop();
  // Writes `job` on the calling thread, then gives the buffer's pages
  // beyond kKeptResident back; records a failure. REQUIRES: mutex_ not held.
  void runJob(const Job& job);
  void recordFailure(const Job& job, const FileWriteOutcome& outcome);  // REQUIRES: mutex_ held
  // Keeps the buffer of a written (or dropped) job. REQUIRES: mutex_ held.
  void keepBuffer(Job* job);
  bool queueFull() const;  // REQUIRES: mutex_ held

  const Limits limits_;
  const WriteFile writeFile_;

  std::mutex mutex_;
  std::condition_variable jobReady_;  // a job waits, or the pool stops
  std::deque<Job> queue_;
  size_t queuedBytes_ = 0;
  std::vector<std::unique_ptr<char[]>> freeBuffers_;  // used last, handed out first
  std::optional<Failure> failure_;
  bool stopping_ = false;
  bool finished_ = false;
  std::atomic<bool> failed_{false};
  long long nextSequence_ = 0;        // caller's thread only
  std::vector<std::thread> workers_;  // caller's thread only
};
