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
// one in effect. Text is stored with one line feed after each line.

#include <cstdint>
#include <string>
#include <string_view>

class FileHeaders {
 public:
  // The first header, as copied from the start of the file.
  void setFirst(std::string text);

  // A line met between scans, without its final CR.
  void noteLineBetweenScans(std::string_view line);
  // A scan starts (selected or not): a header met since the last call takes
  // effect.
  void noteScanStart();

  const std::string& first() const { return first_; }
  const std::string& current() const { return current_; }
  // Grows by one each time a later header takes effect.
  uint64_t generation() const { return generation_; }

 private:
  void startHeader(std::string_view line);

  std::string first_;
  std::string current_;
  uint64_t generation_ = 0;
  // The stretch between scans read so far.
  std::string pending_;       // the header found in it; empty while none is found
  std::string run_;           // the current run of non-empty lines, while no header is found
  bool pendingHasF_ = false;  // the pending header began with "#F" and has no "#E" yet
};
