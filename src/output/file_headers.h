#pragma once

// FileHeaders: the file header in effect, for -H. A spec file begins with a
// header ("#F", "#E", "#D", "#C", "#O" rows ...), and files that were
// appended to after a restart or a `newfile` carry later headers between
// their scans, with new motor names. The first header is copied whole (up
// to the first line on which the search starts a scan); a later one is found among
// the lines met between scans (after the end of a scan, before the next "#S" line):
//
// - a line that begins with "#F" starts a header; so does a line that
//   begins with "#E", unless it follows the "#F" line of the header being
//   read (a header holds one of each);
// - without such a line, a run of non-empty lines that holds an "#O" row is
//   a header (from the first line of that run).
//
// A header runs to the next line where the search may start a scan, empty
// lines included. When a scan
// starts, the last header met since the previous scan start replaces the
// one in effect. Text is stored with one line feed after each line; a later
// header is stored up to `limit` bytes (kHeaderCopyLimit for -H), its lines
// beyond that left out.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "io/input_stream.h"

// The most bytes of a file header that -H copies (the first one, and each
// later one): what lies beyond is left out, so that a damaged file (one long
// run of NUL bytes left by a crash) costs no more memory than this.
constexpr size_t kHeaderCopyLimit = size_t{64} << 20;

class FileHeaders {
 public:
  explicit FileHeaders(size_t limit = kHeaderCopyLimit) : limit_(limit) {}

  // The first header, as copied from the start of the file.
  void setFirst(std::string text);
  // Reads the first header from `input`: the lines up to the first one on
  // which the search starts a scan (searchStartsScanOn; that line stays in
  // the input), each without a final CR and with one line feed, as far as
  // the copy stays within the limit (a line feed may follow the last byte).
  // The rest is passed over without being held, except that `onMotorRow`
  // sees every line that begins with "#O" or "#o" whole, copied or not. True
  // when part of the header was left out.
  bool readFirst(InputStream* input, const std::function<void(std::string_view line)>& onMotorRow);

  // A line met between scans, without its final CR.
  void noteLineBetweenScans(std::string_view line);
  // A scan starts (selected or not): a header met since the last call takes
  // effect.
  void noteScanStart();

  const std::string& first() const { return first_; }
  // The first header until a later one takes effect (not a copy of it).
  const std::string& current() const { return generation_ == 0 ? first_ : current_; }
  // True once part of a later header was left out (see `limit`).
  bool laterHeaderCut() const { return laterHeaderCut_; }
  // Grows by one each time a later header takes effect.
  uint64_t generation() const { return generation_; }

 private:
  void startHeader(std::string_view line);
  // Appends `line` and a line feed within the limit; false when part of it
  // was left out.
  bool append(std::string* text, std::string_view line);

  const size_t limit_;
  std::string first_;
  std::string current_;
  uint64_t generation_ = 0;
  // The stretch between scans read so far.
  std::string pending_;       // the header found in it; empty while none is found
  std::string run_;           // the current run of non-empty lines, while no header is found
  bool pendingHasF_ = false;  // the pending header began with "#F" and has no "#E" yet
  bool runCut_ = false;       // part of run_ was left out
  bool laterHeaderCut_ = false;
};
