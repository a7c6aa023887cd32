/*
 * Holds written bytes in a string until a write would pass the limit, then copies them to a file
 * that takes every later write until clear(). The flag spilled_, not an open fd_, tells which
 * store is live, since the descriptor outlives clear(). File reads and writes pass explicit
 * offsets, so writeTo() can run between writes without disturbing where the next one lands.
 */
#include "io/held_bytes.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>

namespace {

// An unnamed file in `folder`, for reading and writing; -1 with errno set.
int openUnnamedFile(const std::string& folder) {
#ifdef O_TMPFILE
  int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  // Only these three errors lead on to the named file; another one, such as ENOENT for a missing
  // folder, goes back to the caller, which tries the next folder.
  if (fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)) return fd;
#endif
  // A file system without O_TMPFILE: a named file, unlinked at once.
  std::string path = folder + "/.scansift-held-XXXXXX";
  int named = mkostemp(path.data(), O_CLOEXEC);
  if (named >= 0) ::unlink(path.c_str());
  return named;
}

}  // namespace

HeldBytes::HeldBytes(std::vector<std::string> folders, size_t memoryLimit)
    : folders_(std::move(folders)), memoryLimit_(memoryLimit) {}

HeldBytes::~HeldBytes() {
  if (fd_ >= 0) ::close(fd_);
}

int HeldBytes::write(const char* data, size_t size) {
  // Compares with the room left because memory_.size() + size could wrap. With a limit of 8 and 4
  // bytes held, a write of 4 stays in memory and one of 5 spills.
  if (!spilled_ && size <= memoryLimit_ - std::min(memoryLimit_, memory_.size())) {
    // Grown by doubling, never past the limit.
    if (memory_.size() + size > memory_.capacity()) {
      memory_.reserve(
          std::min(memoryLimit_, std::max(memory_.size() + size, 2 * memory_.capacity())));
    }
    memory_.append(data, size);
    return 0;
  }
  if (!spilled_) {
    if (int error = spill(); error != 0) return error;
  }
  return writeToFile(data, size);
}

int HeldBytes::spill() {
  if (fd_ < 0) {
    // The result when the list of folders is empty.
    int error = ENOENT;
    for (const std::string& folder : folders_) {
      folder_ = folder;
      fd_ = openUnnamedFile(folder);
      if (fd_ >= 0) break;
      error = errno;
    }
    if (fd_ < 0) return error;
  }
  spilled_ = true;
  fileSize_ = 0;
  int error = writeToFile(memory_.data(), memory_.size());
  // The memory goes: what stays held is bounded by the limit only once.
  std::string().swap(memory_);
  return error;
}

int HeldBytes::writeToFile(const char* data, size_t size) {
  while (size > 0) {
    // A write may take only part of the data, so the loop goes on from fileSize_, which counts
    // just the bytes written so far.
    ssize_t n = ::pwrite(fd_, data, size, static_cast<off_t>(fileSize_));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return n < 0 ? errno : EIO;
    data += n;
    size -= static_cast<size_t>(n);
    fileSize_ += static_cast<unsigned long long>(n);
  }
  return 0;
}

void HeldBytes::clear() {
  memory_.clear();
  if (spilled_) {
    // An empty file frees its blocks; it stays for the next spill.
    (void)::ftruncate(fd_, 0);
    spilled_ = false;
    fileSize_ = 0;
  }
}

int HeldBytes::writeTo(BufferedWriter* out) const {
  if (!spilled_) {
    out->append(memory_);
    return 0;
  }
  constexpr size_t kPiece = size_t{1} << 20;
  std::unique_ptr<char[]> piece(new char[kPiece]);
  unsigned long long at = 0;
  while (at < fileSize_) {
    const size_t want = static_cast<size_t>(std::min<unsigned long long>(kPiece, fileSize_ - at));
    ssize_t n = ::pread(fd_, piece.get(), want, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    // Zero before fileSize_ is reached means the file is shorter than recorded; without EIO the
    // loop would never end.
    if (n <= 0) return n < 0 ? errno : EIO;
    out->append(std::string_view(piece.get(), static_cast<size_t>(n)));
    at += static_cast<unsigned long long>(n);
  }
  return 0;
}
