// files_floor: the floor of splitting into per-scan files,
// `scansift FILE PREFIX -v`: PREFIX01, PREFIX02, ..., PREFIX100, ... (the
// scan number, at least two digits), each holding its scan's text as the
// default header filter leaves it (floor_common.h), without blank lines.
//
//   files_floor FILE PREFIX [--threads N] [--overwrite]
//
// The reading thread builds the text of each scan in a buffer of its own.
// Without --threads (or with N = 0) it also creates and writes the files;
// with N >= 1, N writer threads take the finished scans from a queue and
// create and write them, in parallel, in the one directory. --overwrite opens
// an existing file without O_TRUNC, writes over it and then cuts it to its
// new length with ftruncate (truncating at open frees the old blocks first,
// which makes a second run over its own output several times slower).
// Assumes the shape of make_input files (floor_common.h).

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "floor_common.h"

namespace {

using namespace floors;

struct ScanText {
  std::string name;
  std::string text;
};

void writeFile(const ScanText& scan, bool overwrite) {
  int flags = O_WRONLY | O_CREAT | (overwrite ? 0 : O_TRUNC);
  int fd = ::open(scan.name.c_str(), flags, 0644);
  if (fd < 0) fail("cannot open", scan.name.c_str());
  if (!writeAll(fd, scan.text.data(), scan.text.size())) fail("cannot write", scan.name.c_str());
  if (overwrite && ::ftruncate(fd, static_cast<off_t>(scan.text.size())) != 0)
    fail("cannot truncate", scan.name.c_str());
  if (::close(fd) != 0) fail("cannot close", scan.name.c_str());
}

// Finished scans from the reader to the writers, and empty buffers back.
// At most kPending scans wait, so memory stays bounded.
class Queue {
 public:
  static constexpr size_t kPending = 256;

  ScanText* emptyBuffer() {
    std::unique_lock<std::mutex> lock(mu_);
    spaceFree_.wait(lock, [&] { return full_.size() < kPending; });
    if (free_.empty()) {
      owned_.emplace_back();
      return &owned_.back();
    }
    ScanText* s = free_.back();
    free_.pop_back();
    return s;
  }
  void push(ScanText* s) {
    std::lock_guard<std::mutex> lock(mu_);
    full_.push_back(s);
    filled_.notify_one();
  }
  void close() {
    std::lock_guard<std::mutex> lock(mu_);
    closed_ = true;
    filled_.notify_all();
  }
  // The next scan to write; nullptr once the queue is closed and empty.
  ScanText* pop() {
    std::unique_lock<std::mutex> lock(mu_);
    filled_.wait(lock, [&] { return !full_.empty() || closed_; });
    if (full_.empty()) return nullptr;
    ScanText* s = full_.front();
    full_.pop_front();
    return s;
  }
  void recycle(ScanText* s) {
    std::lock_guard<std::mutex> lock(mu_);
    free_.push_back(s);
    spaceFree_.notify_one();
  }

 private:
  std::mutex mu_;
  std::condition_variable filled_, spaceFree_;
  std::deque<ScanText*> full_;
  std::vector<ScanText*> free_;
  std::deque<ScanText> owned_;
  bool closed_ = false;
};

struct FilesJob {
  const char* prefix;
  bool overwrite = false;
  Queue* queue = nullptr;  // nullptr: the reader writes the files itself
  ScanText single;
  ScanText* cur = nullptr;

  void finishScan() {
    if (cur == nullptr) return;
    if (queue) {
      queue->push(cur);
    } else {
      writeFile(*cur, overwrite);
    }
    cur = nullptr;
  }

  void outside(const char*, const char*) { finishScan(); }
  void scanLine(const char* b, const char* e, Output*) {
    finishScan();
    cur = queue ? queue->emptyBuffer() : &single;
    const char* p = scanNumberEnd(b, e);
    char name[4096];
    std::snprintf(name, sizeof name, "%s%02ld", prefix, std::strtol(b + 3, nullptr, 10));
    cur->name = name;
    cur->text.assign(b, p);
    cur->text.push_back(' ');
    cur->text.append(p, e);
    cur->text.push_back('\n');
  }
  void comment(const char* b, const char* e, Output*) {
    if (keptComment(b, e)) line(b, e);
  }
  void point(const char* b, const char* e, Output*) { line(b, e); }
  void line(const char* b, const char* e) {
    cur->text.append(b, e);
    cur->text.push_back('\n');
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: files_floor FILE PREFIX [--threads N] [--overwrite]\n");
    return 2;
  }
  FilesJob job;
  job.prefix = argv[2];
  int threads = 0;
  for (int i = 3; i < argc; ++i) {
    if (std::strcmp(argv[i], "--threads") == 0 && i + 1 < argc) {
      threads = std::atoi(argv[++i]);
    } else if (std::strcmp(argv[i], "--overwrite") == 0) {
      job.overwrite = true;
    } else {
      std::fprintf(stderr, "usage: files_floor FILE PREFIX [--threads N] [--overwrite]\n");
      return 2;
    }
  }
  Queue queue;
  std::vector<std::thread> writers;
  if (threads > 0) {
    job.queue = &queue;
    for (int t = 0; t < threads; ++t) {
      writers.emplace_back([&queue, &job] {
        while (ScanText* s = queue.pop()) {
          writeFile(*s, job.overwrite);
          queue.recycle(s);
        }
      });
    }
  }
  Input in(argv[1]);
  Output unused(1);  // walkScans writes nothing to it without blank lines between scans
  walkScans(&in, &unused, &job, false);
  job.finishScan();
  queue.close();
  for (std::thread& t : writers) t.join();
  return 0;
}
