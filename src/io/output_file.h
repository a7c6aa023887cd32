#pragma once

// BufferedWriter: the one way scan text and messages leave the program.
// Appends are copied into a large buffer and written with write(2) when it
// fills, on flush() and on close(); large appends go straight through. Every
// write(2) is checked, EINTR and partial writes are retried. The first failure
// is kept (its errno): later appends are dropped, and error(), flush() and
// close() report it. Wording a failure for the user is the caller's job.
//
// Numbers are formatted without the C locale machinery: appendInt() in plain
// decimal, appendG() exactly as printf's "%g" (six significant digits).

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/file_descriptor.h"

class BufferedWriter {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  explicit BufferedWriter(size_t capacity = kDefaultCapacity);
  // Closes an owned descriptor without flushing; callers close() explicitly.
  ~BufferedWriter() = default;
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  struct FileIdentity {
    unsigned long long device;
    unsigned long long inode;
  };
  enum class OpenResult {
    Opened,
    Failed,   // error() holds the errno
    Refused,  // the file is the `refused` one; it was left untouched
  };
  // Creates `path`, or empties an existing file, for writing. With `refused`
  // set, an existing file with that device and inode is not touched.
  // REQUIRES: nothing open.
  OpenResult openFile(const std::string& path, const FileIdentity* refused = nullptr);
  // Writes to `fd` (kept open by the caller). REQUIRES: nothing open.
  void attach(int fd);
  // Writes into *sink, which must outlive the writing: flush() appends what
  // is buffered to it. Such a writer never fails.
  void attachMemory(std::string* sink);
  bool isOpen() const { return fd_ >= 0; }

  void append(std::string_view text) {
    if (text.size() <= capacity_ - used_) {
      if (!text.empty()) std::memcpy(buf_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      appendSlow(text);
    }
  }
  void append(char c) {
    if (used_ == capacity_) flushBuffer();
    buf_[used_++] = c;
  }
  void appendInt(long long value);
  void appendG(double value);

  // Writing straight into the buffer, for loops that copy in fixed-size
  // moves: room(n) makes room for n bytes (flushing first when they do not
  // fit) and returns where they go; the caller writes at most n bytes there,
  // then commit(end) takes those before `end`. No other call may come in
  // between. REQUIRES: n <= capacity().
  char* room(size_t n) {
    if (n > capacity_ - used_) flushBuffer();
    return buf_.get() + used_;
  }
  void commit(char* end) { used_ = static_cast<size_t>(end - buf_.get()); }
  size_t capacity() const { return capacity_; }

  bool failed() const { return errno_ != 0; }
  // The errno of the first failure, or 0.
  int error() const { return errno_; }
  // Writes out the buffer; returns error().
  int flush();
  // Flushes, then closes an owned descriptor (a failing close counts as a
  // failed write); returns error(). Afterwards nothing is open and the
  // writer can be reused.
  int close();

 private:
  void appendSlow(std::string_view text);
  void flushBuffer();
  void writeAll(const char* data, size_t size);

  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  size_t used_ = 0;
  int fd_ = -1;           // the descriptor written to
  std::string* sink_ = nullptr;  // or the memory written to
  FileDescriptor owned_;  // the descriptor openFile() opened
  int errno_ = 0;
};
