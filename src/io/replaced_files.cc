#include "io/replaced_files.h"

#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace {

// Descriptors handed over at once at most, and at least.
constexpr size_t kMaxBatch = 4096;
constexpr size_t kMinBatch = 64;

// Closes the descriptors from `from` to `to` inclusive. Only system calls:
// it runs in a child of a process with threads.
void closeRange(int from, int to) {
  if (from > to) return;
#ifdef SYS_close_range
  if (syscall(SYS_close_range, static_cast<unsigned>(from), static_cast<unsigned>(to), 0U) == 0) {
    return;
  }
#endif
  for (int fd = from; fd <= to; ++fd) (void)close(fd);
}

// In the grandchild: every descriptor but the sorted `kept` is closed, then
// the kept ones. Only async-signal-safe calls.
[[noreturn]] void closeInChild(const int* kept, size_t count, int maxFd) {
  int next = 0;
  for (size_t i = 0; i < count; ++i) {
    closeRange(next, kept[i] - 1);
    next = kept[i] + 1;
  }
  closeRange(next, maxFd);
  for (size_t i = 0; i < count; ++i) (void)close(kept[i]);
  _exit(0);
}

}  // namespace

ReplacedFiles::ReplacedFiles() {
  // A batch is at most half of the descriptors this process may hold.
  struct rlimit limit;
  size_t allowed = 1024;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    allowed = static_cast<size_t>(limit.rlim_cur);
  } else if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
    allowed = kMaxBatch * 2;
  }
  batch_ = std::clamp(allowed / 2, kMinBatch, kMaxBatch);
}

ReplacedFiles::~ReplacedFiles() { handOver(); }

void ReplacedFiles::keep(int fd) {
  if (fd < 0) return;
  std::lock_guard<std::mutex> lock(mutex_);
  kept_.push_back(fd);
  if (kept_.size() >= batch_) handOverLocked();
}

void ReplacedFiles::handOver() {
  std::lock_guard<std::mutex> lock(mutex_);
  handOverLocked();
}

void ReplacedFiles::handOverLocked() {
  if (kept_.empty()) return;
  std::sort(kept_.begin(), kept_.end());
  struct rlimit limit;
  int maxFd = 65535;
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY) {
    maxFd = static_cast<int>(std::min<rlim_t>(limit.rlim_cur, 1 << 20)) - 1;
  }
  // No signal reaches the children before they have let go of this
  // process's handlers (which remove its temporary files).
  sigset_t all, before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  const pid_t child = fork();
  if (child == 0) {
    for (int sig = 1; sig < NSIG; ++sig) (void)signal(sig, SIG_DFL);
    (void)setsid();  // out of the terminal's process group: ^C stops the run only
    if (fork() == 0) {
      sigset_t none;
      sigemptyset(&none);
      pthread_sigmask(SIG_SETMASK, &none, nullptr);
      closeInChild(kept_.data(), kept_.size(), maxFd);
    }
    _exit(0);
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (child > 0) {
    int status;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // This process's copies close at once: the last close, the costly one, is
  // the grandchild's (or this one, when no child could be made).
  for (int fd : kept_) (void)close(fd);
  kept_.clear();
}
