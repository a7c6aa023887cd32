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
// A writer can also hold a file's text before the file is opened (hold()):
// the text then stays in the buffer, to be handed over whole (takeHeld(),
// for a writer thread), and only a text that outgrows the buffer makes the
// writer open the file itself and go on as an open writer.
//
// Numbers are formatted without the C locale machinery: appendInt() in plain
// decimal, appendG() exactly as printf's "%g" (six significant digits).

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "io/file_descriptor.h"

// Receives the bytes a writer writes out (BufferedWriter::attachSink()), in
// order, in pieces of any size; a view lives only during the call.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  virtual void write(std::string_view bytes) = 0;
};

class BufferedWriter {
 public:
  static constexpr size_t kDefaultCapacity = size_t{1} << 20;

  // A capacity of 0 makes every append a write(2) of its own.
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
  // Writes into *sink, which must outlive the writing: flush() appends what
  // is buffered to it. Such a writer never fails.
  void attachMemory(std::string* sink);
  // Writes to *sink, which must outlive the writing: flush() hands it what
  // is buffered. Such a writer never fails.
  void attachSink(ByteSink* sink);
  bool isOpen() const { return fd_ >= 0; }

  // Holds what is appended from now on in the buffer, for the file `path`,
  // which is not opened. When an append does not fit, the writer opens
  // `path` as openFile(path, refused) would, writes the held text and goes
  // on as an open writer: holding() turns false and deferredOpen() tells
  // how the open went. A deferred open that fails leaves the writer failed
  // with its errno; one that meets the refused file leaves it failed with
  // EEXIST (nothing written). `refused` is copied. REQUIRES: nothing open,
  // not holding.
  void hold(const std::string& path, const FileIdentity* refused);
  bool holding() const { return holding_; }
  OpenResult deferredOpen() const { return deferredOpen_; }
  // Ends holding: *buffer receives the buffer with the held text, its first
  // *size bytes, and the writer takes the buffer *buffer held, which must
  // have this writer's capacity. Afterwards nothing is open or held.
  // REQUIRES: holding().
  void takeHeld(std::unique_ptr<char[]>* buffer, size_t* size);
  size_t capacity() const { return capacity_; }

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
  bool failed() const { return errno_ != 0; }
  // The errno of the first failure, or 0.
  int error() const { return errno_; }
  // Writes out the buffer (a held text opens its file first); returns
  // error().
  int flush();
  // Flushes (a held text opens its file first), cuts an owned regular file
  // that was longer than what has been written to that length, then closes
  // it (a failing cut or close counts as a failed write); returns error().
  // Afterwards nothing is open and the writer can be reused.
  int close();

 private:
  void appendSlow(std::string_view text);
  void flushBuffer();
  void writeAll(const char* data, size_t size);
  // Cuts the owned file to written_ when it was longer; returns the errno.
  int cutToWritten();
  // The held text has outgrown the buffer: opens the held-for file.
  void openHeldFile();

  std::unique_ptr<char[]> buf_;
  size_t capacity_;
  size_t used_ = 0;
  int fd_ = -1;                   // the descriptor written to
  std::string* sink_ = nullptr;   // or the memory written to
  ByteSink* byteSink_ = nullptr;  // or the sink
  FileDescriptor owned_;          // the descriptor openFile() opened
  int errno_ = 0;
  unsigned long long written_ = 0;     // bytes written to fd_ since it was attached
  unsigned long long sizeBefore_ = 0;  // length of the regular file openFile() opened
  bool holding_ = false;
  std::string heldPath_;
  bool heldRefusing_ = false;
  FileIdentity heldRefused_{};
  OpenResult deferredOpen_ = OpenResult::Opened;
};

// Writes `text` to the file `path` (opened as BufferedWriter::openFile
// opens it, refusing `refused`) and closes it. Returns how the open went
// and the errno of the first failure (0: the file holds `text`). Safe to
// call from several threads at once for distinct paths.
struct FileWriteOutcome {
  BufferedWriter::OpenResult open = BufferedWriter::OpenResult::Opened;
  int error = 0;  // the open's errno (Failed), or the first failed write's
  bool ok() const { return open == BufferedWriter::OpenResult::Opened && error == 0; }
};
FileWriteOutcome writeWholeFile(const std::string& path, std::string_view text,
                                const BufferedWriter::FileIdentity* refused);
