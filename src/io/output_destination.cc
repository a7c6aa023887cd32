/*
 * Hands bytes to a descriptor or to a string with a size limit, and reports the outcome as 0 or an
 * errno.
 */
#include "io/output_destination.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

int writeFully(int fd, const char* data, size_t size, unsigned long long* written) {
  if (fd < 0) return EBADF;
  while (size > 0) {
    ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A write() of 0 sets no errno, so EIO stands in and ends the loop.
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
    if (written) *written += static_cast<unsigned long long>(n);
  }
  return 0;
}

int DescriptorDestination::write(const char* data, size_t size) {
  return writeFully(fd_, data, size);
}

int FailingDestination::write(const char* data, size_t size) {
  // The min() keeps the subtraction from wrapping. With limit 5 and 3 taken, a write of 4 stores 2
  // and fails.
  const size_t room = limit_ - std::min(limit_, taken_.size());
  taken_.append(data, std::min(room, size));
  return size <= room ? 0 : error_;
}

int OutputDestination::takeBuffer(std::unique_ptr<char[]>* buffer, size_t size, size_t) {
  return write(buffer->get(), size);
}
