#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

#include "io/format_g.h"

BufferedWriter::BufferedWriter(size_t capacity)
    : buf_(new char[capacity]), capacity_(capacity) {}

BufferedWriter::OpenResult BufferedWriter::openFile(const std::string& path,
                                                    const FileIdentity* refused) {
  const int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  // A file that did not exist cannot be the refused one: one call then.
  int fd = ::open(path.c_str(), flags | (refused ? O_EXCL : O_TRUNC), 0666);
  if (fd < 0 && refused && errno == EEXIST) {
    struct stat st;
    if (stat(path.c_str(), &st) == 0 && st.st_dev == refused->device &&
        st.st_ino == refused->inode) {
      return OpenResult::Refused;
    }
    fd = ::open(path.c_str(), flags | O_TRUNC, 0666);
  }
  if (fd < 0) {
    errno_ = errno;
    return OpenResult::Failed;
  }
  attach(fd);
  owned_.reset(fd);
  return OpenResult::Opened;
}

void BufferedWriter::attach(int fd) {
  fd_ = fd;
  sink_ = nullptr;
  used_ = 0;
  errno_ = 0;
}

void BufferedWriter::attachMemory(std::string* sink) {
  fd_ = -1;
  sink_ = sink;
  used_ = 0;
  errno_ = 0;
}

void BufferedWriter::appendInt(long long value) {
  constexpr size_t kMaxDigits = 20;  // "-9223372036854775808"
  if (capacity_ - used_ < kMaxDigits) flushBuffer();
  if (capacity_ - used_ >= kMaxDigits) {
    char* at = buf_.get() + used_;
    used_ += static_cast<size_t>(std::to_chars(at, at + kMaxDigits, value).ptr - at);
    return;
  }
  char digits[kMaxDigits];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  append(std::string_view(digits, result.ptr - digits));
}

void BufferedWriter::appendG(double value) {
  char text[kFormatGCapacity];
  append(std::string_view(text, formatG(value, text)));
}

void BufferedWriter::appendSlow(std::string_view text) {
  flushBuffer();
  if (text.size() < capacity_) {
    std::memcpy(buf_.get(), text.data(), text.size());
    used_ = text.size();
  } else {
    writeAll(text.data(), text.size());
  }
}

void BufferedWriter::flushBuffer() {
  writeAll(buf_.get(), used_);
  used_ = 0;
}

void BufferedWriter::writeAll(const char* data, size_t size) {
  if (sink_ != nullptr) {
    sink_->append(data, size);
    return;
  }
  if (errno_ != 0 || fd_ < 0) return;
  while (size > 0) {
    ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      errno_ = n < 0 ? errno : EIO;
      return;
    }
    data += n;
    size -= static_cast<size_t>(n);
  }
}

int BufferedWriter::flush() {
  flushBuffer();
  return errno_;
}

int BufferedWriter::close() {
  flushBuffer();
  int closeError = owned_.reset();
  if (errno_ == 0) errno_ = closeError;
  fd_ = -1;
  return errno_;
}
