#include "io/input_stream.h"

#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>
#include <utility>

#include "io/compression.h"
#include "io/decode/decoder.h"
#include "io/decode_thread.h"
#include "io/decoding_source.h"
#include "text/chars.h"
#include "text/number_scan.h"
#include "text/whitespace_mask.h"

InputStream::InputStream(size_t initialCapacity)
    : buf_(allocate(std::max(initialCapacity, 2 * kReadAlignment))),
      capacity_(std::max(initialCapacity, 2 * kReadAlignment)) {}

InputStream::~InputStream() { close(); }

int InputStream::open(const std::string& path) {
  close();
  FileDescriptor fd;
  long long regularSize = -1;
  int error = openForReading(path, &fd, &regularSize);
  if (error != 0) return error;
  attach(fd.get());
  owned_ = std::move(fd);
  startDecoding(regularSize);
  return 0;
}

void InputStream::openDescriptor(int fd) {
  attach(fd);
  struct stat st;
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  startDecoding(regular ? static_cast<long long>(st.st_size) : -1);
}

void InputStream::startDecoding(long long regularSize) {
  const bool pipeLike = regularSize < 0;
  pollBeforeRead_ = pipeLike;
  // Read until the first bytes tell: at once for a '#', up to
  // kLongestMagic bytes for a prefix of a magic number.
  Compression format = Compression::None;
  for (;;) {
    bool undecided = false;
    format = detectCompression(std::string_view(buf_.get() + pos_, end_ - pos_), &undecided);
    if (!undecided || !fill()) break;
  }
  if (format == Compression::None) return;
  compression_ = format;
  std::string_view head(buf_.get() + pos_, end_ - pos_);
  pos_ = end_ = 0;
  bufferStart_ = 0;
  atEof_ = false;  // the end of the file is the decoder's to find
  std::unique_ptr<Decoder> decoder = makeDecoder(format, &failure_);
  if (!decoder) {
    if (!failure_.failed()) failure_ = ReadFailure{0, DecodeFailure::NotBuiltIn, format};
    atEof_ = true;
    return;
  }
  if (!pipeLike && static_cast<unsigned long long>(regularSize) <= kInlineDecodeLimit) {
    source_ = std::make_unique<DecodingSource>(fd_, head, format, std::move(decoder), false);
    return;
  }
  auto thread = std::make_unique<DecodeThread>();
  if (thread->stopFd() < 0) {
    // No thread without a way to stop it: decode here.
    source_ = std::make_unique<DecodingSource>(fd_, head, format, std::move(decoder), pipeLike);
    return;
  }
  thread->start(std::make_unique<DecodingSource>(fd_, head, format, std::move(decoder), pipeLike,
                                                 thread->stopFd()));
  source_ = std::move(thread);
}

void InputStream::attach(int fd) {
  close();
  fd_ = fd;
  pos_ = end_ = peeked_ = 0;
  bufferStart_ = 0;
  atEof_ = false;
  failure_ = ReadFailure{};
  counted_ = 0;
  lineFeeds_ = 0;
}

void InputStream::close() {
  source_.reset();  // stops a decode thread before its descriptor closes
  owned_.reset();
  fd_ = -1;
  pos_ = end_ = peeked_ = counted_ = 0;
  bufferStart_ = 0;
  compression_ = Compression::None;
  pollBeforeRead_ = false;
  atEof_ = true;
}

bool InputStream::identity(unsigned long long* device, unsigned long long* inode) const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return false;
  *device = st.st_dev;
  *inode = st.st_ino;
  return true;
}

bool InputStream::readsRegularFile() const {
  struct stat st;
  return fd_ >= 0 && fstat(fd_, &st) == 0 && S_ISREG(st.st_mode);
}

bool InputStream::fill() {
  if (atEof_) return false;
  // Keep the unread bytes, placed so that the read(2) target is aligned:
  // the kernel copies into aligned memory several times faster.
  if (countingLines_) countLineFeedsUpTo(pos_);
  size_t unread = end_ - pos_;
  size_t head = (kReadAlignment - unread % kReadAlignment) % kReadAlignment;
  if (head + unread + kReadAlignment > capacity_) {
    // The unread bytes fill the buffer: a line or word longer than the
    // buffer. Double it so that it can be handed out whole.
    size_t bigger = capacity_ * 2;
    while (head + unread + kReadAlignment > bigger) bigger *= 2;
    AlignedBuffer grown = allocate(bigger);
    std::memcpy(grown.get() + head, buf_.get() + pos_, unread);
    buf_ = std::move(grown);
    capacity_ = bigger;
  } else if (pos_ != head) {
    std::memmove(buf_.get() + head, buf_.get() + pos_, unread);
  }
  bufferStart_ += static_cast<long long>(pos_) - static_cast<long long>(head);
  pos_ = head;
  end_ = head + unread;
  counted_ = head;
  if (source_) {
    size_t n = source_->read(buf_.get() + end_, capacity_ - end_, hook_);
    if (n > 0) {
      end_ += n;
      return true;
    }
    failure_ = source_->failure();
    atEof_ = true;
    return false;
  }
  if (pollBeforeRead_ && hook_.active() && hook_.pending()) {
    // Flush only when the read would wait: data that is there already is
    // read at once, and the output keeps its large writes.
    pollfd p{fd_, POLLIN, 0};
    if (poll(&p, 1, 0) == 0) hook_.flush();
  }
  for (;;) {
    ssize_t n = ::read(fd_, buf_.get() + end_, capacity_ - end_);
    if (n > 0) {
      end_ += static_cast<size_t>(n);
      return true;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) failure_.error = errno;
    atEof_ = true;
    return false;
  }
}

void InputStream::countLineFeedsUpTo(size_t offset) {
  lineFeeds_ += static_cast<long long>(countByte(buf_.get() + counted_, offset - counted_, '\n'));
  counted_ = offset;
}

long long InputStream::lineNumber() {
  countLineFeedsUpTo(pos_);
  return lineFeeds_ + 1;
}

InputStream::AlignedBuffer InputStream::allocate(size_t size) {
  return AlignedBuffer(
      static_cast<char*>(::operator new[](size, std::align_val_t{kBufferAlignment})));
}

bool InputStream::peekLine(std::string_view* line) {
  size_t scanned = 0;  // bytes after pos_ known to hold no line feed
  for (;;) {
    const char* start = buf_.get() + pos_;
    const void* nl = std::memchr(start + scanned, '\n', end_ - pos_ - scanned);
    if (nl != nullptr) {
      size_t length = static_cast<const char*>(nl) - start;
      *line = std::string_view(start, length);
      peeked_ = length + 1;
      return true;
    }
    scanned = end_ - pos_;
    if (!fill()) break;
  }
  peeked_ = end_ - pos_;
  *line = std::string_view(buf_.get() + pos_, peeked_);
  return peeked_ > 0;
}

bool InputStream::peekLineStart(std::string_view* start, size_t n) {
  peeked_ = 0;
  while (end_ - pos_ < n && std::memchr(buf_.get() + pos_, '\n', end_ - pos_) == nullptr) {
    if (!fill()) break;
  }
  const char* p = buf_.get() + pos_;
  const size_t have = std::min(end_ - pos_, n);
  const void* nl = std::memchr(p, '\n', have);
  *start = std::string_view(p, nl ? static_cast<size_t>(static_cast<const char*>(nl) - p) : have);
  return end_ > pos_;
}

void InputStream::skipLine() {
  peeked_ = 0;
  for (;;) {
    const char* start = buf_.get() + pos_;
    const void* nl = std::memchr(start, '\n', end_ - pos_);
    if (nl != nullptr) {
      pos_ += static_cast<const char*>(nl) - start + 1;
      return;
    }
    pos_ = end_;
    if (!fill()) return;
  }
}

bool InputStream::skipSpace() {
  peeked_ = 0;
  for (;;) {
    while (pos_ < end_ && isSpace(buf_[pos_])) ++pos_;
    if (pos_ < end_) return true;
    if (!fill()) return false;
  }
}

bool InputStream::readWordPrefix(std::string_view* word, size_t limit) {
  wordPrefix_.clear();
  if (!skipSpace()) {
    *word = std::string_view();
    return false;
  }
  for (;;) {
    size_t length = 0;
    while (pos_ + length < end_ && !isSpace(buf_[pos_ + length])) {
      ++length;
    }
    if (wordPrefix_.size() < limit) {
      wordPrefix_.append(buf_.get() + pos_, std::min(length, limit - wordPrefix_.size()));
    }
    pos_ += length;
    if (pos_ < end_ || !fill()) break;
  }
  *word = wordPrefix_;
  return true;
}

bool InputStream::readInt(int* value) {
  if (!skipSpace()) return false;
  size_t i = 0;
  int c = at(0);
  ScanNumberDigits digits(c == '-');
  if (c == '+' || c == '-') i = 1;
  c = at(i);
  if (c < '0' || c > '9') return false;
  for (; c >= '0' && c <= '9'; c = at(++i)) {
    if (!digits.add(c - '0')) return false;
  }
  *value = digits.value();
  pos_ += i;
  return true;
}

bool InputStream::skipToLineStartingWith(char c) {
  peeked_ = 0;
  for (;;) {
    // pos_ is the start of a line here, or within the whitespace that
    // begins one.
    const char* base = buf_.get();
    size_t from = pos_;
    while (from < end_) {
      const void* found = std::memchr(base + from, c, end_ - from);
      if (found == nullptr) break;
      size_t hit = static_cast<const char*>(found) - base;
      size_t start = hit;
      while (start > pos_ && base[start - 1] != '\n' && isSpace(base[start - 1])) {
        --start;
      }
      if (start == pos_ || base[start - 1] == '\n') {
        pos_ = hit;
        return true;
      }
      from = hit + 1;
    }
    // No candidate among the whole lines in the buffer: drop them. If the
    // unfinished last line already has a word, that word does not begin
    // with `c`: the line is no candidate. If it has only whitespace so far,
    // drop that too rather than keep it (a long run of blanks would grow the
    // buffer without bound); a word found right after it still starts its
    // line for the test above.
    const void* lastNl = memrchr(base + pos_, '\n', end_ - pos_);
    if (lastNl != nullptr) pos_ = static_cast<const char*>(lastNl) - base + 1;
    size_t i = pos_;
    while (i < end_ && isSpace(base[i])) ++i;
    if (i < end_) {
      skipLine();
      continue;
    }
    pos_ = end_;
    if (!fill()) {
      pos_ = end_;
      return false;
    }
  }
}

bool InputStream::skipTo(unsigned long long offset) {
  peeked_ = 0;
  if (offset < position()) return false;
  if (offset <= bufferStart_ + end_) {
    pos_ = static_cast<size_t>(offset - bufferStart_);
    return true;
  }
  struct stat st;
  if (!source_ && !pollBeforeRead_ && !countingLines_ && fd_ >= 0 && fstat(fd_, &st) == 0 &&
      S_ISREG(st.st_mode)) {
    const bool within = offset <= static_cast<unsigned long long>(st.st_size);
    const unsigned long long target = within ? offset : st.st_size;
    if (::lseek(fd_, static_cast<off_t>(target), SEEK_SET) < 0) {
      failure_.error = errno;
      atEof_ = true;
      pos_ = end_;
      return false;
    }
    pos_ = end_ = counted_ = 0;
    bufferStart_ = static_cast<long long>(target);
    atEof_ = false;
    return within;
  }
  while (position() < offset) {
    size_t have = available().size();
    if (have == 0) return false;
    advance(static_cast<size_t>(std::min<unsigned long long>(have, offset - position())));
  }
  return true;
}
