// timeit: runs one command and reports its wall time and peak memory.
//
//   timeit [--stdout FILE] [--stderr FILE] [--] COMMAND [ARGS...]
//
// The command is started with fork/exec (no shell), its standard output and
// error optionally sent to FILE (created or truncated; /dev/null works), and
// reaped with wait4, whose rusage gives the peak resident set size of the
// child. One line goes to timeit's standard output:
//
//   wall=0.412345 rss_kib=3456 user=0.300000 sys=0.100000 status=0
//
// status is the exit status of the command, or 128+signal when it was
// killed. timeit exits 0 when the command ran, whatever its status, and 2
// when it could not be run.

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string_view>

namespace {

int usage() {
  std::fprintf(stderr, "usage: timeit [--stdout FILE] [--stderr FILE] [--] COMMAND [ARGS...]\n");
  return 2;
}

double seconds(const timeval& tv) {
  return static_cast<double>(tv.tv_sec) + static_cast<double>(tv.tv_usec) * 1e-6;
}

double now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// In the child: point fd at FILE or leave it alone.
void redirect(const char* file, int fd) {
  if (file == nullptr) return;
  const int f = ::open(file, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (f < 0 || ::dup2(f, fd) < 0) {
    std::fprintf(stderr, "timeit: cannot open %s: %s\n", file, std::strerror(errno));
    _exit(127);
  }
  ::close(f);
}

}  // namespace

int main(int argc, char** argv) {
  const char* outFile = nullptr;
  const char* errFile = nullptr;
  int i = 1;
  for (; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--") {
      ++i;
      break;
    }
    if (a == "--stdout" && i + 1 < argc) {
      outFile = argv[++i];
    } else if (a == "--stderr" && i + 1 < argc) {
      errFile = argv[++i];
    } else if (a.starts_with("--")) {
      return usage();
    } else {
      break;
    }
  }
  if (i >= argc) return usage();
  char** command = argv + i;

  std::fflush(stdout);
  const double start = now();
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::fprintf(stderr, "timeit: fork: %s\n", std::strerror(errno));
    return 2;
  }
  if (pid == 0) {
    redirect(outFile, 1);
    redirect(errFile, 2);
    ::execvp(command[0], command);
    std::fprintf(stderr, "timeit: cannot run %s: %s\n", command[0], std::strerror(errno));
    _exit(127);
  }
  int wstatus = 0;
  rusage usage{};
  pid_t got = 0;
  do {
    got = ::wait4(pid, &wstatus, 0, &usage);
  } while (got < 0 && errno == EINTR);
  const double wall = now() - start;
  if (got < 0) {
    std::fprintf(stderr, "timeit: wait4: %s\n", std::strerror(errno));
    return 2;
  }
  const int status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  // ru_maxrss is in KiB on Linux.
  std::printf("wall=%.6f rss_kib=%ld user=%.6f sys=%.6f status=%d\n", wall, usage.ru_maxrss,
              seconds(usage.ru_utime), seconds(usage.ru_stime), status);
  return 0;
}
