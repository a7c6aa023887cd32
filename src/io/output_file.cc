/*
 * Collects appended text in one buffer and passes it on in order to a descriptor, a string or a
 * ByteSink. Text that does not fit makes flushBuffer() empty the buffer through writeAll(), which
 * picks the target and keeps a write failure in errno_. While a text is held, flushBuffer() first
 * opens the named file, so a descriptor is there before the bytes go out. close() flushes, cuts a
 * longer old file and closes it, in that order.
 */
#include "io/output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <utility>

#include "io/format_g.h"

BufferedWriter::BufferedWriter(size_t capacity) : buf_(new char[capacity]), capacity_(capacity) {}

// Members are destroyed after this body, so owned_ is still open here; after close() there is
// nothing left to cut.
BufferedWriter::~BufferedWriter() { (void)cutToWritten(); }

namespace {

bool hasIdentity(const struct stat& st, const BufferedWriter::FileIdentity& identity) {
  return static_cast<unsigned long long>(st.st_dev) == identity.device &&
         static_cast<unsigned long long>(st.st_ino) == identity.inode;
}

}  // namespace

BufferedWriter::OpenResult BufferedWriter::openFile(const std::string& path,
                                                    const FileIdentity* refused) {
  // No O_TRUNC: an existing file is only opened; fstat then tells whether it
  // is the refused one (closed again untouched) and how long it was.
  FileDescriptor fd(::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666));
  struct stat st;
  if (!fd.valid()) {
    // Saved first, because the stat() below may overwrite errno.
    const int error = errno;
    // A refused file that cannot be opened for writing (read-only, say) is
    // still reported as the refused one.
    if (refused && stat(path.c_str(), &st) == 0 && hasIdentity(st, *refused)) {
      return OpenResult::Refused;
    }
    errno_ = error;
    return OpenResult::Failed;
  }
  if (fstat(fd.get(), &st) != 0) {
    errno_ = errno;
    return OpenResult::Failed;
  }
  if (refused && hasIdentity(st, *refused)) return OpenResult::Refused;
  attach(fd.get());
  // Must follow attach(), which sets sizeBefore_ to 0. Devices and pipes keep 0, so cutToWritten()
  // never tries to cut them.
  sizeBefore_ = S_ISREG(st.st_mode) ? static_cast<unsigned long long>(st.st_size) : 0;
  owned_ = std::move(fd);
  return OpenResult::Opened;
}

void BufferedWriter::hold(const std::string& path, const FileIdentity* refused) {
  attach(-1);
  holding_ = true;
  heldPath_ = path;
  heldRefusing_ = refused != nullptr;
  if (refused) heldRefused_ = *refused;
}

void BufferedWriter::takeHeld(std::unique_ptr<char[]>* buffer, size_t* size) {
  buf_.swap(*buffer);
  *size = used_;
  // The buffer swapped in holds no text of this writer, so filling starts at its beginning.
  used_ = 0;
  holding_ = false;
}

void BufferedWriter::openHeldFile() {
  holding_ = false;
  const size_t held = used_;
  deferredOpen_ = openFile(heldPath_, heldRefusing_ ? &heldRefused_ : nullptr);
  // openFile() sets no errno for a refusal; without one here, the held text would be dropped with
  // no failure reported.
  if (deferredOpen_ == OpenResult::Refused) errno_ = EEXIST;
  used_ = held;  // openFile() attached the file with an empty buffer
}

// Every way of starting a new destination comes through here, so that
// nothing of the one before (its length, above all) carries over.
void BufferedWriter::attach(int fd) {
  fd_ = fd;
  sink_ = nullptr;
  byteSink_ = nullptr;
  used_ = 0;
  errno_ = 0;
  written_ = 0;
  sizeBefore_ = 0;
  deferredOpen_ = OpenResult::Opened;
}

void BufferedWriter::attachMemory(std::string* sink) {
  attach(-1);
  sink_ = sink;
}

void BufferedWriter::attachSink(ByteSink* sink) {
  attach(-1);
  byteSink_ = sink;
}

void BufferedWriter::appendInt(long long value) {
  constexpr size_t kMaxDigits = 20;  // "-9223372036854775808"
  if (capacity_ - used_ < kMaxDigits) flushBuffer();
  // Still false after the flush when the capacity is below 20. The digits are then made on the
  // stack, and append() copies them or sends them straight out.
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
  // The older bytes go out first to keep the order. A text as long as the buffer or longer then
  // skips the copy: with capacity 8, "0123456789" is written directly.
  flushBuffer();
  if (text.size() < capacity_) {
    std::memcpy(buf_.get(), text.data(), text.size());
    used_ = text.size();
  } else {
    writeAll(text.data(), text.size());
  }
}

void BufferedWriter::flushBuffer() {
  if (holding_) openHeldFile();
  writeAll(buf_.get(), used_);
  // Reset after a failed write too, so that later appends find room and are dropped in turn.
  used_ = 0;
}

void BufferedWriter::writeAll(const char* data, size_t size) {
  if (sink_ != nullptr) {
    sink_->append(data, size);
    return;
  }
  if (byteSink_ != nullptr) {
    if (size > 0) byteSink_->write(std::string_view(data, size));
    return;
  }
  // Nothing is written after a failure, so the file holds an unbroken beginning of the text, never
  // one with a gap.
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
    written_ += static_cast<unsigned long long>(n);
  }
}

int BufferedWriter::flush() {
  flushBuffer();
  return errno_;
}

int BufferedWriter::cutToWritten() {
  // An old length of 5000 with 3 bytes written is cut to 3; an old length of 3 with 15 written
  // needs no cut.
  if (!owned_.valid() || sizeBefore_ <= written_) return 0;
  sizeBefore_ = written_;
  return ftruncate(owned_.get(), static_cast<off_t>(written_)) == 0 ? 0 : errno;
}

int BufferedWriter::close() {
  flushBuffer();
  // Needs the final written_, so it follows the flush, and an open descriptor, so it precedes the
  // reset. An earlier error is kept over one from the cut or the close.
  int cutError = cutToWritten();
  if (errno_ == 0) errno_ = cutError;
  int closeError = owned_.reset();
  if (errno_ == 0) errno_ = closeError;
  fd_ = -1;
  return errno_;
}

FileWriteOutcome writeWholeFile(const std::string& path, std::string_view text,
                                const BufferedWriter::FileIdentity* refused) {
  BufferedWriter writer(0);  // the text goes out in one write(2), not copied
  FileWriteOutcome outcome;
  outcome.open = writer.openFile(path, refused);
  if (outcome.open == BufferedWriter::OpenResult::Failed) outcome.error = writer.error();
  // A refusal returns with error 0, so callers must look at `open` or ok(), not at `error` alone.
  if (outcome.open != BufferedWriter::OpenResult::Opened) return outcome;
  writer.append(text);
  outcome.error = writer.close();
  return outcome;
}
