#pragma once

// BufferedWriter: the one way scan text and messages leave the program.
// Appends are copied into a large buffer and written with write(2) when it
// fills, on flush() and on close(); large appends go straight through. Every
// write(2) is checked, EINTR and partial writes are retried. The first failure
// is kept: later appends are dropped and status(), flush() and close() report
// it with the message given for this destination.
//
// Numbers are formatted without the C locale machinery: appendInt() in plain
// decimal, appendG() exactly as printf's "%g" (six significant digits).

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/status.h"

class BufferedWriter {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  explicit BufferedWriter(size_t capacity = kDefaultCapacity);
  // Closes an owned descriptor without flushing; callers close() explicitly.
  ~BufferedWriter();
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Creates `path`, or empties an existing file, for writing. Fails with
  // "\nERROR: Cannot open file PATH.\n"; a later write failure reads
  // "\nERROR: Cannot write file PATH.\n". REQUIRES: nothing open.
  //
  // With `forbidden` set, an existing file with that device and inode is
  // left untouched and refused with "\nERROR: Output file PATH is the
  // input file.\n".
  struct FileIdentity {
    unsigned long long device;
    unsigned long long inode;
  };
  Status openFile(const std::string& path, const FileIdentity* forbidden = nullptr);
  // Writes to `fd` (kept open by the caller). `failureMessage` becomes the
  // message of a failed write. REQUIRES: nothing open.
  void attach(int fd, std::string failureMessage);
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
  // Ok, or the failure message of this destination.
  Status status() const;
  // Writes out the buffer.
  Status flush();
  // Flushes, then closes an owned descriptor (a failing close counts as a
  // failed write). Afterwards nothing is open and the writer can be reused.
  Status close();

 private:
  void appendSlow(std::string_view text);
  void flushBuffer();
  void writeAll(const char* data, size_t size);

  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  size_t used_ = 0;
  int fd_ = -1;
  bool ownsFd_ = false;
  int errno_ = 0;
  std::string failureMessage_;
};
