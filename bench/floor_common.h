#pragma once

// What every floor program shares: read(2) input that keeps whole points in
// memory, one output buffer with checked write(2), small decimal helpers and
// the walk over the scans of a make_input file that writes the scan text the
// way scansift does by default (to standard output, without -H):
//
//   - the file header and the lines between scans are dropped;
//   - "#S N rest" becomes "#S N" + " " + rest (scansift writes the number,
//     one blank and the rest of the line after the number);
//   - inside a scan, comment lines whose second byte is D, T, P or L stay,
//     all others go; an empty line ends the scan;
//   - each scan after the first is preceded by a blank line.
//
// The floors assume the shape of make_input files and are not checked against
// anything else: lines end in "\n" (no CR), "#S" lines hold a plain scan
// number, a spectrum is one "@A" block right after its data line, continued
// by "\\\n " (backslash, line feed, one blank) after every 16th channel, and
// a data line with its spectrum is shorter than Input::kUnit.

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace floors {

// A failed system call on `name`: the message with errno's text, exit 1.
[[noreturn]] inline void fail(const char* what, const char* name) {
  std::fprintf(stderr, "floor: %s %s: %s\n", what, name, std::strerror(errno));
  std::exit(1);
}

// Input the floors do not handle (outside the shape they assume): exit 1.
[[noreturn]] inline void unhandled(const char* what) {
  std::fprintf(stderr, "floor: %s\n", what);
  std::exit(1);
}

inline bool writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

// One output buffer in front of a file descriptor. A failed write is kept
// and reported by finish().
class Output {
 public:
  static constexpr size_t kSize = size_t{1} << 20;

  explicit Output(int fd)
      : fd_(fd), buf_(static_cast<char*>(std::aligned_alloc(4096, kSize + 4096))) {
    if (buf_ == nullptr) fail("cannot allocate", "output buffer");
  }
  ~Output() { std::free(buf_); }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  // Room for n <= kSize / 2 bytes at the returned pointer; commit() its end.
  char* room(size_t n) {
    if (used_ + n > kSize) flush();
    return buf_ + used_;
  }
  void commit(char* end) { used_ = static_cast<size_t>(end - buf_); }

  void append(const char* p, size_t n) {
    if (n > kSize / 2) {
      flush();
      if (!writeAll(fd_, p, n)) failed_ = true;
      return;
    }
    char* at = room(n);
    std::memcpy(at, p, n);
    used_ += n;
  }
  void put(char c) { *room(1) = c, ++used_; }

  void flush() {
    if (used_ > 0 && !writeAll(fd_, buf_, used_)) failed_ = true;
    used_ = 0;
  }
  // Flushes; false (with a message) when any write failed.
  bool finish() {
    flush();
    if (failed_) std::fprintf(stderr, "floor: write error: %s\n", std::strerror(errno));
    return !failed_;
  }

 private:
  int fd_;
  char* buf_;
  size_t used_ = 0;
  bool failed_ = false;
};

// The input file through read(2) into one buffer. Before each line the walk
// calls ensure(), which keeps at least kUnit bytes (or the rest of the file)
// ahead of `pos`, so a point and its spectrum never straddle a refill. The
// buffer has 64 readable bytes past `end` for the 64-byte masks.
class Input {
 public:
  static constexpr size_t kSize = size_t{2} << 20;
  static constexpr size_t kUnit = size_t{64} << 10;

  explicit Input(const char* name) : name_(name) {
    fd_ = ::open(name, O_RDONLY);
    if (fd_ < 0) fail("cannot open", name);
    buf_ = static_cast<char*>(std::aligned_alloc(4096, kSize + 4096));
    if (buf_ == nullptr) fail("cannot allocate", "input buffer");
    std::memset(buf_ + kSize, 0, 4096);
    pos = end = buf_;
  }
  ~Input() {
    ::close(fd_);
    std::free(buf_);
  }
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  void ensure() {
    if (static_cast<size_t>(end - pos) < kUnit && !eof_) refill();
  }
  bool atEnd() const { return pos == end && eof_; }

  // The line at pos (without its line feed); advances past it. REQUIRES: !atEnd().
  void line(const char** begin, const char** stop) {
    const char* nl =
        static_cast<const char*>(std::memchr(pos, '\n', static_cast<size_t>(end - pos)));
    *begin = pos;
    *stop = nl ? nl : end;
    pos = nl ? nl + 1 : end;
  }

  const char* pos;  // next byte to look at
  const char* end;  // end of the bytes read

 private:
  void refill() {
    size_t kept = static_cast<size_t>(end - pos);
    std::memmove(buf_, pos, kept);
    pos = buf_;
    end = buf_ + kept;
    while (!eof_ && static_cast<size_t>(end - pos) < kSize / 2) {
      ssize_t got = ::read(fd_, buf_ + kept, kSize - kept);
      if (got < 0 && errno == EINTR) continue;
      if (got < 0) fail("cannot read", name_);
      if (got == 0) eof_ = true;
      kept += static_cast<size_t>(got);
      end = buf_ + kept;
    }
  }

  const char* name_;
  int fd_;
  char* buf_;
  bool eof_ = false;
};

// Decimal digits of v at p; returns the end.
inline char* putUnsigned(char* p, uint64_t v) {
  char digits[24];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + v % 10);
    v /= 10;
  } while (v != 0);
  while (n > 0) *p++ = digits[--n];
  return p;
}

inline char* putSigned(char* p, int64_t v) {
  if (v < 0) {
    *p++ = '-';
    return putUnsigned(p, 0 - static_cast<uint64_t>(v));
  }
  return putUnsigned(p, static_cast<uint64_t>(v));
}

// A decimal number kept as text and stepped by one in place.
class DecimalCounter {
 public:
  void set(long v) {
    length_ = static_cast<size_t>(putUnsigned(digits_, static_cast<uint64_t>(v)) - digits_);
  }
  void step() {
    size_t i = length_;
    while (i > 0 && digits_[i - 1] == '9') digits_[--i] = '0';
    if (i > 0) {
      ++digits_[i - 1];
    } else {
      std::memmove(digits_ + 1, digits_, length_++);
      digits_[0] = '1';
    }
  }
  const char* text() const { return digits_; }  // 32 readable bytes
  size_t length() const { return length_; }

 private:
  char digits_[32] = {};
  size_t length_ = 0;
};

// Copies n <= 32 bytes with two overlapping 16-byte moves (or bytewise);
// reads and writes at most 32 bytes past `from` / `to`.
inline void copyShort(char* to, const char* from, size_t n) {
  if (n >= 16) {
    std::memcpy(to, from, 16);
    std::memcpy(to + n - 16, from + n - 16, 16);
  } else {
    std::memcpy(to, from, 16);  // the bytes past n are overwritten later
  }
}

inline bool startsWith(const char* b, const char* e, const char* text) {
  size_t n = std::strlen(text);
  return static_cast<size_t>(e - b) >= n && std::memcmp(b, text, n) == 0;
}

// The default header filter of a comment line inside a scan.
inline bool keptComment(const char* b, const char* e) {
  if (e - b < 2) return true;
  char c = b[1];
  return c == 'S' || c == 'D' || c == 'T' || c == 'P' || c == 'L';
}

// The end of the scan number of the "#S" line [b, e): past the digits after "#S ".
inline const char* scanNumberEnd(const char* b, const char* e) {
  const char* p = b + 3;
  while (p < e && *p >= '0' && *p <= '9') ++p;
  return p;
}

// Writes the "#S" line the way scansift does: one more blank after the number.
inline void writeScanLine(const char* b, const char* e, Output* out) {
  const char* p = scanNumberEnd(b, e);
  char* at = out->room(static_cast<size_t>(e - b) + 2);
  std::memcpy(at, b, static_cast<size_t>(p - b));
  at += p - b;
  *at++ = ' ';
  std::memcpy(at, p, static_cast<size_t>(e - p));
  at += e - p;
  *at++ = '\n';
  out->commit(at);
}

// Walks the scans of `in` and calls the job:
//   job.outside(b, e)          a line outside the scans (file header, between scans)
//   job.scanLine(b, e, out)    the "#S" line of a scan
//   job.comment(b, e, out)     a comment line inside a scan
//   job.point(b, e, out)       a data line; in.pos is at the line after it,
//                              where its "@A" block, if any, starts: the job
//                              consumes the block by moving in.pos past it.
// With `blankBetween`, a blank line goes before every scan but the first.
template <class Job>
void walkScans(Input* in, Output* out, Job* job, bool blankBetween = true) {
  bool first = true;
  bool inScan = false;
  for (;;) {
    in->ensure();
    if (in->atEnd()) return;
    const char* b;
    const char* e;
    in->line(&b, &e);
    if (!inScan) {
      if (!startsWith(b, e, "#S ")) {
        job->outside(b, e);
        continue;
      }
      if (!first && blankBetween) out->put('\n');
      first = false;
      inScan = true;
      job->scanLine(b, e, out);
    } else if (b == e) {
      inScan = false;
    } else if (*b == '#') {
      job->comment(b, e, out);
    } else {
      job->point(b, e, out);
    }
  }
}

// Writes a line as it stands, with its line feed.
inline void writeLine(const char* b, size_t n, Output* out) {
  char* at = out->room(n + 1);
  std::memcpy(at, b, n);
  at[n] = '\n';
  out->commit(at + n + 1);
}

// A number >= 1 from the command line; exits 2 on anything else.
inline long positiveNumber(const char* text) {
  char* end;
  long v = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || v < 1) {
    std::fprintf(stderr, "floor: not a positive number: %s\n", text);
    std::exit(2);
  }
  return v;
}

// Runs a job that has an `Input* in` over FILE to standard output; the exit
// status of the floor program.
template <class Job>
int runToStandardOutput(const char* file, Job* job) {
  Input in(file);
  Output out(1);
  job->in = &in;
  walkScans(&in, &out, job);
  return out.finish() ? 0 : 1;
}

// The parts of a job that most floors leave as scansift's default does.
struct DefaultScanText {
  void outside(const char*, const char*) {}
  void scanLine(const char* b, const char* e, Output* out) { writeScanLine(b, e, out); }
  void comment(const char* b, const char* e, Output* out) {
    if (keptComment(b, e)) writeLine(b, static_cast<size_t>(e - b), out);
  }
};

}  // namespace floors
