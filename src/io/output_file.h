#pragma once

// BufferedWriter: the one way scan text and messages leave the program.
// Appends are copied into a large buffer and written with write(2) when it
// fills, on flush() and on close(); large appends go straight through. Every
// write(2) is checked, EINTR and partial writes are retried. The first failure
// is kept (its errno): later appends are dropped, and error(), flush() and
// close() report it. Wording a failure for the user is the caller's job.
//
// openFile() never empties an existing file when it opens it: emptying frees
// the file's blocks, which costs far more than writing over them (a run over
// its own earlier output). The new text is written over the old from the
// start, and close() cuts the file to the length written when the old file
// was longer, so the file then holds exactly the bytes written, as if it had
// been emptied first; that holds after a failed write too. A writer destroyed
// without close() cuts its file to what was written as well.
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
  // Closes an owned descriptor without flushing (cutting the file to what
  // was written); callers close() explicitly.
  ~BufferedWriter();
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
  // Creates `path`, or opens an existing file to be written over, for
  // writing. With `refused` set, an existing file with that device and inode
  // is not touched (also when it cannot be opened for writing).
  // REQUIRES: nothing open.
  OpenResult openFile(const std::string& path, const FileIdentity* refused = nullptr);
  // Writes to `fd` (kept open by the caller). REQUIRES: nothing open.
  void attach(int fd);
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

  bool failed() const { return errno_ != 0; }
  // The errno of the first failure, or 0.
  int error() const { return errno_; }
  // Writes out the buffer; returns error().
  int flush();
  // Flushes, cuts an owned regular file that was longer than what has been
  // written to that length, then closes it (a failing cut or close counts as
  // a failed write); returns error(). Afterwards nothing is open and the
  // writer can be reused.
  int close();

 private:
  void appendSlow(std::string_view text);
  void flushBuffer();
  void writeAll(const char* data, size_t size);
  // Cuts the owned file to written_ when it was longer; returns the errno.
  int cutToWritten();

  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  size_t used_ = 0;
  int fd_ = -1;           // the descriptor written to
  FileDescriptor owned_;  // the descriptor openFile() opened
  int errno_ = 0;
  unsigned long long written_ = 0;     // bytes written to fd_ since it was attached
  unsigned long long sizeBefore_ = 0;  // length of the regular file openFile() opened
};
