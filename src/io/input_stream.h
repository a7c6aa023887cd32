#pragma once

// InputStream: the sequential reader of a spec file (or of a separate
// spectrum file). It reads its descriptor once, front to back, with read(2)
// into one large buffer and never seeks, so pipes, FIFOs and /dev/stdin are
// read exactly like regular files.
//
// Lines and words are handed out as views into the buffer. A line or word is
// always whole, however long: the buffer grows to hold it (and is kept at that
// size). Views stay valid only until the next call of any reading operation on
// the same stream.
//
// "Whitespace" is blank, tab, line feed, vertical tab, form feed and carriage
// return; every other byte (NUL and bytes >= 128 included) is a word byte.
//
// open() tells compressed input by its first bytes, also on a pipe or FIFO
// (they are read, never sought back to): gzip, bzip2, xz and zstd files are
// decoded on the way in, and the reading operations see the decoded bytes
// exactly as they would see a plain file. A compressed input is decoded on a
// thread of its own (DecodeThread) unless it is a regular file of at most
// kInlineDecodeLimit bytes, such as a separate spectrum file.
//
// A failed read(2), or compressed data that cannot be decoded, ends the
// input: everything before the failure is handed out, then the stream
// behaves as at its end, and readFailed() tells the caller that data may be
// missing. A format this build cannot decode ends the input at once.
//
// An input given to open() or openDescriptor() runs the FlushHook its owner
// set before a read that would wait: of a pipe-like input (anything but a
// regular file) with no data there yet, or of a compressed input whose
// decode thread has no decoded piece ready. So whatever the program has
// written so far reaches its reader first. A plain regular file never looks
// at the hook, nor does an input given to attach().

#include <cstddef>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>

#include "io/byte_source.h"
#include "io/file_descriptor.h"
#include "io/read_failure.h"

class InputStream {
 public:
  static constexpr size_t kInitialCapacity = size_t{1} << 20;
  static constexpr unsigned long long kInlineDecodeLimit = 1ull << 20;

  explicit InputStream(size_t initialCapacity = kInitialCapacity);
  ~InputStream();
  InputStream(const InputStream&) = delete;
  InputStream& operator=(const InputStream&) = delete;

  // Opens `path` for reading (a previous input is closed first); a directory
  // is refused. Returns 0, or the errno of the failure. The buffer is kept
  // for reuse. Reads the first bytes to tell a compressed input; a failure
  // of that read, or a format this build lacks, shows as readFailed().
  [[nodiscard]] int open(const std::string& path);
  // Reads from `fd`, which stays owned by the caller, as open() reads a
  // file: a compressed input is decoded (standard input as "-").
  void openDescriptor(int fd);
  // Reads from `fd`, which stays owned by the caller, as it is (no
  // decoding).
  void attach(int fd);
  void close();
  bool isOpen() const { return fd_ >= 0; }
  // The descriptor read from (-1 when none is open), for reads that leave
  // the stream's position alone (pread); owned by the stream.
  int descriptor() const { return fd_; }

  // Device and inode of the open input; false when they cannot be had.
  bool identity(unsigned long long* device, unsigned long long* inode) const;
  // The input is a regular file (not a pipe, FIFO or terminal): reading it
  // on never waits for a writer.
  bool readsRegularFile() const;

  // The size of the buffer: it grows only to hold a line or word that is
  // handed out whole.
  size_t capacity() const { return capacity_; }

  // The format open() found (None for a plain input).
  Compression compression() const { return compression_; }

  // Run before a read of a pipe-like input that would wait (see above).
  // Kept across open() and close().
  void setFlushHook(FlushHook hook) { hook_ = std::move(hook); }

  // True once reading failed; why it failed.
  bool readFailed() const { return failure_.failed(); }
  const ReadFailure& readFailure() const { return failure_; }

  // The next byte, or -1 at the end of the input. Consumes nothing.
  int peekChar() {
    if (pos_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buf_[pos_]);
  }

  // The next line without its line feed. False, with an empty view, at the
  // end of the input; a last line without a line feed is a line. peekLine()
  // leaves the line in the input, consumeLine() then moves past it.
  bool peekLine(std::string_view* line);
  // The first bytes of the next line, at most `n` (fewer when the line is
  // shorter; never its line feed), consuming nothing. Unlike peekLine() it
  // never holds more of the line than `n` bytes, however long the line is.
  // False, with an empty view, at the end of the input.
  bool peekLineStart(std::string_view* start, size_t n);
  // REQUIRES: the last reading call was a successful peekLine().
  void consumeLine() {
    pos_ += peeked_;
    peeked_ = 0;
  }
  bool readLine(std::string_view* line) {
    if (!peekLine(line)) return false;
    consumeLine();
    return true;
  }

  // Moves past the next line feed, or to the end of the input. The skipped
  // text is never held in memory as a whole.
  void skipLine();

  // Skips whitespace (line ends included) and reads the word that follows,
  // handing out only its first `limit` bytes (a copy, valid until the next
  // call); the rest of a longer word is consumed without being held, so a
  // word of any length costs no memory. False at the end of the input.
  bool readWordPrefix(std::string_view* word, size_t limit);

  // Fast search: moves to the first byte of the next line whose first word
  // begins with `c` (the whitespace before that word is passed over as
  // well); every line before it is consumed. False at the end of the input.
  // REQUIRES: the stream is at the start of a line (or within the
  // whitespace that begins one).
  bool skipToLineStartingWith(char c);

  // The next byte when it is in the buffer already, -1 when none is: never
  // reads, so views handed out stay valid.
  int peekBufferedChar() const { return pos_ < end_ ? static_cast<unsigned char>(buf_[pos_]) : -1; }

  // The unread bytes now in the buffer (reading more only when there are
  // none); empty at the end of the input. advance() consumes a prefix of it.
  // The view is valid until the next call of any reading operation;
  // advance() only moves the read position and keeps it valid.
  std::string_view available() {
    peeked_ = 0;
    if (pos_ == end_) fill();
    return std::string_view(buf_.get() + pos_, end_ - pos_);
  }
  // REQUIRES: n <= available().size().
  void advance(size_t n) { pos_ += n; }

  // Line numbers, for listings: once countLines() has been called (before
  // the first read), lineNumber() is the number of the line that holds the
  // next unread byte, counting from 1. Counting costs a pass over the bytes
  // that are read, so it is off by default.
  void countLines() { countingLines_ = true; }
  bool countsLines() const { return countingLines_; }
  long long lineNumber();

  // The offset of the next unread byte from the start of the input, in the
  // bytes the reading operations see (the decoded ones of a compressed
  // input).
  unsigned long long position() const { return bufferStart_ + pos_; }

  // Moves forward to `offset` (a position() value not before the current
  // one; the bytes between are passed over, never handed out). A plain
  // regular file is sought to it with lseek(2); any other input is read up
  // to it. False when the input ends before `offset` (the stream is then at
  // its end) or when lseek(2) fails (readFailed() then tells).
  bool skipTo(unsigned long long offset);

  // Skips whitespace (line ends included) and reads a decimal integer with an
  // optional sign. False when no integer follows or it does not fit an int;
  // then only the whitespace has been consumed.
  bool readInt(int* value);

 private:
  // Makes room and reads more bytes behind the unread ones, which move to the
  // front of the buffer. False at the end of the input (nothing was added).
  bool fill();
  // Byte at `offset` from the read position, reading more as needed; -1
  // beyond the end of the input.
  int at(size_t offset) {
    while (pos_ + offset >= end_) {
      if (!fill()) return -1;
    }
    return static_cast<unsigned char>(buf_[pos_ + offset]);
  }
  bool skipSpace();
  // Adds the line feeds of buf_[counted_, offset) to lineFeeds_.
  void countLineFeedsUpTo(size_t offset);
  // The look of open() and openDescriptor() at the first bytes: reads until
  // they tell the format, then, for a compressed input, hands them to a
  // decoding source. `regularSize`: the size of a regular file, -1 for a
  // pipe-like input (which also makes reads flush the hook when they would
  // wait).
  void startDecoding(long long regularSize);

  static constexpr size_t kBufferAlignment = 4096;
  static constexpr size_t kReadAlignment = 64;
  struct AlignedDelete {
    void operator()(char* p) const { ::operator delete[](p, std::align_val_t{kBufferAlignment}); }
  };
  using AlignedBuffer = std::unique_ptr<char[], AlignedDelete>;
  static AlignedBuffer allocate(size_t size);

  AlignedBuffer buf_;
  size_t capacity_ = 0;
  size_t pos_ = 0;                      // first unread byte
  size_t end_ = 0;                      // one past the last byte read
  long long bufferStart_ = 0;           // position() of buf_[0]
  size_t peeked_ = 0;                   // length of the peeked line, its line feed included
  int fd_ = -1;                         // the descriptor read from
  FileDescriptor owned_;                // the descriptor open() opened
  std::unique_ptr<ByteSource> source_;  // the decoded bytes; reads fd_ itself
  Compression compression_ = Compression::None;
  bool pollBeforeRead_ = false;  // a pipe-like input given to open() or openDescriptor()
  FlushHook hook_;
  bool atEof_ = false;
  ReadFailure failure_;
  std::string wordPrefix_;  // readWordPrefix()'s copy
  bool countingLines_ = false;
  size_t counted_ = 0;       // buffer offset up to which line feeds are counted
  long long lineFeeds_ = 0;  // line feeds before counted_
};
