/*
 * Collects text in buf_ and passes it on through flushBuffer(), which either swaps the whole
 * buffer with the destination or writes its bytes with writeAll(). errno_ holds the first failure
 * and stops both routes until the next attach().
 */
#include "io/buffered_writer.h"

#include <charconv>

#include "io/format_g.h"

BufferedWriter::BufferedWriter(size_t capacity) : buf_(new char[capacity]), capacity_(capacity) {}

void BufferedWriter::attach(OutputDestination* destination) {
  destination_ = destination;
  used_ = 0;
  errno_ = 0;
}

void BufferedWriter::attach(int fd) {
  descriptor_.reset(fd);
  attach(&descriptor_);
}

void BufferedWriter::attachMemory(std::string* sink) {
  memory_.reset(sink);
  attach(&memory_);
}

void BufferedWriter::takeBuffered(std::unique_ptr<char[]>* buffer, size_t* size) {
  buf_.swap(*buffer);
  *size = used_;
  used_ = 0;
  destination_ = nullptr;
}

void BufferedWriter::appendInt(long long value) {
  constexpr size_t kMaxDigits = 20;  // "-9223372036854775808"
  if (capacity_ - used_ < kMaxDigits) flushBuffer();
  // A buffer under 20 bytes fails this test even when empty; the digits are then formed on the
  // stack and appended like other text.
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
  // Text of exactly capacity_ bytes is written directly, since copying it would only fill the
  // buffer at once.
  if (text.size() < capacity_) {
    std::memcpy(buf_.get(), text.data(), text.size());
    used_ = text.size();
  } else {
    writeAll(text.data(), text.size());
  }
}

void BufferedWriter::flushBuffer() {
  if (destination_ != nullptr && destination_->takesBuffers()) {
    if (errno_ == 0 && used_ > 0) errno_ = destination_->takeBuffer(&buf_, used_, capacity_);
  } else {
    writeAll(buf_.get(), used_);
  }
  // Cleared after a failure too, so later appends still find room and their bytes are discarded at
  // the next flush.
  used_ = 0;
}

void BufferedWriter::writeAll(const char* data, size_t size) {
  if (errno_ != 0 || destination_ == nullptr || size == 0) return;
  errno_ = destination_->write(data, size);
}

int BufferedWriter::flush() {
  flushBuffer();
  settle();
  return errno_;
}

int BufferedWriter::close() {
  flushBuffer();
  settle();
  destination_ = nullptr;
  return errno_;
}

void BufferedWriter::settle() {
  if (destination_ == nullptr) return;
  // Asked even when errno_ is set, so the destination has finished its work before close()
  // detaches it.
  const int error = destination_->settle();
  if (errno_ == 0) errno_ = error;
}
