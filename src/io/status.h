#pragma once

// Status: the outcome of an operation that can end the run. An ok status
// carries nothing; a failed one carries the complete message text (line ends
// included) and the stream it belongs on. Every fatal condition of the program
// travels up as a Status to the driver, which flushes what was written and
// hands the exit status to main.

#include <string>
#include <utility>

class [[nodiscard]] Status {
 public:
  // Where the message of a failed status is written.
  enum class Channel { ErrorStream, StandardOutput };

  Status() = default;

  static Status ok() { return Status(); }
  static Status error(std::string message, Channel channel = Channel::ErrorStream) {
    Status s;
    s.failed_ = true;
    s.message_ = std::move(message);
    s.channel_ = channel;
    return s;
  }

  bool isOk() const { return !failed_; }
  const std::string& message() const { return message_; }
  Channel channel() const { return channel_; }

 private:
  bool failed_ = false;
  std::string message_;
  Channel channel_ = Channel::ErrorStream;
};
