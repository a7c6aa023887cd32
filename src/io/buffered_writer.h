#pragma once

// BufferedWriter: the one way scan text and messages leave the program.
// Appends are copied into a large buffer and handed to the destination
// (io/output_destination.h: a descriptor, memory, a file being replaced)
// when it fills, on flush() and on close(); large appends go straight
// through. The first failure is kept (its errno): later appends are dropped,
// and error(), flush() and close() report it. Wording a failure for the user
// is the caller's job; what the bytes of a failed destination become is the
// destination's (a file is never put in place, see io/atomic_file.h).
//
// A destination that takes whole buffers (BackgroundDestination) is handed
// the full buffer and gives back a free one; flush() and close() then wait
// until it has written everything, so their answer covers every byte. The
// callers of the writer do not see the difference.
//
// The writer owns its buffer, not the destination. A text can be kept in the
// buffer until it is known where it goes: attach a destination that opens
// its file at its first write (run/output_target.cc does), and take the
// buffer whole with takeBuffered() when the text never outgrew it.
//
// Numbers are formatted without the C locale machinery: appendInt() in plain
// decimal, appendG() exactly as printf's "%g" (six significant digits).

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/output_destination.h"

class BufferedWriter {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  // A capacity of 0 makes every append a write of its own.
  explicit BufferedWriter(size_t capacity = kDefaultCapacity);
  BufferedWriter(const BufferedWriter&) = delete;
  BufferedWriter& operator=(const BufferedWriter&) = delete;

  // Every way of starting a new destination clears the buffer and the
  // failure of the one before. `destination` must outlive the writing.
  void attach(OutputDestination* destination);
  // Writes to `fd` (kept open by the caller).
  void attach(int fd);
  // Writes into *sink, which must outlive the writing: flush() appends what
  // is buffered to it. Such a writer never fails.
  void attachMemory(std::string* sink);
  bool isOpen() const { return destination_ != nullptr; }

  // Ends the writing without handing anything over: *buffer receives the
  // buffer with the buffered text, its first *size bytes, and the writer
  // takes the buffer *buffer held, which must have this writer's capacity.
  // Afterwards nothing is attached.
  void takeBuffered(std::unique_ptr<char[]>* buffer, size_t* size);
  size_t capacity() const { return capacity_; }
  // Forgets the buffered text and the destination (a failed run's file).
  void drop() {
    used_ = 0;
    destination_ = nullptr;
  }

  void append(std::string_view text) {
    if (text.size() <= capacity_ - used_) {
      if (!text.empty()) std::memcpy(buf_.get() + used_, text.data(), text.size());
      used_ += text.size();
    } else {
      appendSlow(text);
    }
  }
  void append(char c) {
    if (used_ == capacity_) return appendSlow(std::string_view(&c, 1));
    buf_[used_++] = c;
  }
  // For text made in place: room for `n` bytes at the returned pointer
  // (the buffer is written out first when it lacks them). Fill a prefix,
  // then hand its end to commit(); nothing else may be appended in between.
  // REQUIRES: n <= capacity().
  char* room(size_t n) {
    if (n > capacity_ - used_) flushBuffer();
    return buf_.get() + used_;
  }
  void commit(const char* end) { used_ = static_cast<size_t>(end - buf_.get()); }
  void appendInt(long long value);
  void appendG(double value);

  // The bytes appended and not written yet.
  size_t buffered() const { return used_; }
  // Those bytes; the view lives until the next append, flush or close.
  std::string_view bufferedText() const { return std::string_view(buf_.get(), used_); }
  bool failed() const { return errno_ != 0; }
  // The errno of the first failure, or 0.
  int error() const { return errno_; }
  // Hands the buffer to the destination; returns error().
  int flush();
  // Flushes, then detaches the destination; returns error(). Closing a file
  // is its owner's business.
  int close();

 private:
  void appendSlow(std::string_view text);
  void flushBuffer();
  void settle();
  void writeAll(const char* data, size_t size);

  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  size_t used_ = 0;
  OutputDestination* destination_ = nullptr;
  DescriptorDestination descriptor_;  // the destination of attach(int)
  MemoryDestination memory_;          // the destination of attachMemory()
  int errno_ = 0;
};
