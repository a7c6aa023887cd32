#pragma once

// Status: the outcome of an operation that can end the run. An ok status
// carries nothing; a failed one carries the complete message text for the
// error stream (line ends included). Every fatal condition travels up as a
// Status to runScansift, which flushes what was written, writes the message
// and makes the exit status.

#include <string>
#include <utility>

class [[nodiscard]] Status {
 public:
  Status() = default;

  static Status ok() { return Status(); }
  static Status error(std::string message) {
    Status s;
    s.failed_ = true;
    s.message_ = std::move(message);
    return s;
  }

  bool isOk() const { return !failed_; }
  const std::string& message() const { return message_; }

 private:
  bool failed_ = false;
  std::string message_;
};
