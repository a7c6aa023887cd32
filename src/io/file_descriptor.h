#pragma once

// FileDescriptor: owns one open file descriptor and closes it when destroyed
// or reset; move-only. openForReading: the one way an input file is opened.

#include <string>

class FileDescriptor {
 public:
  FileDescriptor() = default;
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() { reset(); }
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) reset(other.release());
    return *this;
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Gives up ownership: the caller closes the descriptor.
  int release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
  }
  // Closes the descriptor held, if any, and holds `fd` instead. Returns the
  // errno of a failing close(2), else 0.
  int reset(int fd = -1);

 private:
  int fd_ = -1;
};

// Opens `path` for reading. A directory is refused (EISDIR), so that the
// caller never reads one as an empty file. Returns 0 with the descriptor in
// *fd, or the errno of the failure with *fd left empty. With `regularSize`
// set it receives the size of a regular file, or -1 for anything else (a
// pipe, a FIFO, a device).
int openForReading(const std::string& path, FileDescriptor* fd, long long* regularSize = nullptr);
