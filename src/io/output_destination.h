#pragma once

// OutputDestination: where a BufferedWriter's bytes go. A destination takes
// whole pieces: write() returns only when all of `data` is taken, or with
// the errno of the failure (0: taken). What a failure means for the bytes
// already taken is the destination's business (an AtomicFile never puts a
// failed file in place).
//
// DescriptorDestination writes to a descriptor it does not own, retrying
// EINTR and partial writes. MemoryDestination appends to a string and never
// fails. FailingDestination, for tests, takes `limit` bytes and then fails
// with a given errno, as a full disk would.

#include <cstddef>
#include <memory>
#include <string>

// Writes all of data[0, size) to `fd`, retrying EINTR and partial writes;
// 0 or the errno. *written (when given) grows by the bytes written.
int writeFully(int fd, const char* data, size_t size, unsigned long long* written = nullptr);

class OutputDestination {
 public:
  virtual ~OutputDestination() = default;
  // Takes all of data[0, size), or returns the errno of the failure.
  virtual int write(const char* data, size_t size) = 0;
  // A destination that writes whole buffers later (BackgroundDestination)
  // says so; a BufferedWriter then hands it its full buffer with
  // takeBuffer() in place of write(), and calls settle() on flush().
  virtual bool takesBuffers() const { return false; }
  // Takes *buffer, its first `size` bytes to be written, and leaves in
  // *buffer one of `capacity` bytes, free to fill. Returns the errno of the
  // first failure so far (the bytes of a buffer taken after it are dropped).
  virtual int takeBuffer(std::unique_ptr<char[]>* buffer, size_t size, size_t capacity);
  // Returns once every byte taken is written (or dropped after a failure),
  // with the errno of the first failure or 0.
  virtual int settle() { return 0; }
};

class DescriptorDestination final : public OutputDestination {
 public:
  explicit DescriptorDestination(int fd = -1) : fd_(fd) {}
  void reset(int fd) { fd_ = fd; }
  int fd() const { return fd_; }
  int write(const char* data, size_t size) override;

 private:
  int fd_;
};

class MemoryDestination final : public OutputDestination {
 public:
  explicit MemoryDestination(std::string* sink = nullptr) : sink_(sink) {}
  void reset(std::string* sink) { sink_ = sink; }
  int write(const char* data, size_t size) override {
    sink_->append(data, size);
    return 0;
  }

 private:
  std::string* sink_;
};

class FailingDestination final : public OutputDestination {
 public:
  FailingDestination(size_t limit, int error) : limit_(limit), error_(error) {}
  // Takes what fits below the limit (into taken()), then fails.
  int write(const char* data, size_t size) override;
  const std::string& taken() const { return taken_; }

 private:
  size_t limit_;
  int error_;
  std::string taken_;
};
