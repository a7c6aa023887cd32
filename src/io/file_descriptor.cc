/*
 * Replaces held descriptors and opens input files. The new file stays in a local owner until the
 * checks pass, so an early return closes it and leaves *fd empty.
 */
#include "io/file_descriptor.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

int FileDescriptor::reset(int fd) {
  int error = 0;
  // fd_ is replaced even when close fails; the error is only reported, not retried.
  if (fd_ >= 0 && ::close(fd_) != 0) error = errno;
  fd_ = fd;
  return error;
}

int openForReading(const std::string& path, FileDescriptor* fd, long long* regularSize) {
  fd->reset();
  FileDescriptor opened(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!opened.valid()) return errno;
  struct stat st;
  if (fstat(opened.get(), &st) != 0) return errno;
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (S_ISREG(st.st_mode)) posix_fadvise(opened.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  if (regularSize) *regularSize = S_ISREG(st.st_mode) ? static_cast<long long>(st.st_size) : -1;
  *fd = std::move(opened);
  return 0;
}
