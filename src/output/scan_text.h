#pragma once

// ScanText: which lines of a selected scan reach the output and in which
// form: a later file header in a shared output (-H), the "#S" line, the comment
// filter of -# and -c, the -b blank lines inside a scan and the blank line
// between scans of a shared output. It also counts the points of the current
// scan.

#include <climits>
#include <string>
#include <string_view>

#include "io/buffered_writer.h"
#include "output/file_headers.h"
#include "output/scan_text_options.h"

class ScanText {
  // The test of the comment filter for the letter after "#" (NUL for a line
  // that ends there): NUL passes any non-empty letter set.
  static bool letterIn(std::string_view letters, char letter) {
    return letter == '\0' || letters.find(letter) != std::string_view::npos;
  }

 public:
  // `options` and `headers` (the file header in effect under -H, which the
  // search keeps up to date) must outlive this object.
  ScanText(const ScanTextOptions& options, const FileHeaders& headers);

  // Before a selected scan's text: restarts the -b count (64-bit, so that
  // -b 2147483647 does not overflow).
  void noteScanWord() { blankCountdown_ = static_cast<long long>(options_.blankEvery) + 1; }

  // The scans written to the shared output so far were dropped: the next
  // one is written as the first (no blank line before it, the later header
  // in effect written again).
  void forgetSharedOutput() {
    sharedOutputUsed_ = false;
    sharedHeaderGeneration_ = 0;
  }

  // Opens a selected scan on `out`: the blank line between scans of a shared
  // output, a later header not yet written to it, then the "#S" line with
  // `scanNumber` and `command` (the rest of the input line after the number,
  // without a final CR). Resets the point count.
  void beginScanText(std::string_view command, int scanNumber, bool sharedOutput,
                     BufferedWriter* out);

  // A comment line of the body (without its final CR): whole, without its
  // first word, or not at all. Under -H an "#O" line (motor names) is
  // written as the scan's "#P" lines (their positions) are, unless the -c
  // letters choose it themselves.
  void writeCommentLine(std::string_view line, BufferedWriter* out) const;
  // True when writeCommentLine() writes the lines of `letter` (after "#")
  // without their first word: the -c letters hold it in lower case only.
  bool writesWithoutName(char letter) const {
    return !options_.commentChars.empty() && !letterIn(options_.commentChars, letter) &&
           letterIn(commentCharsUpper_, letter);
  }

  // Counts a data line as the next point and writes the -b blank line when
  // one is due before it.
  void startPoint(BufferedWriter* out) {
    if (pointNumber_ < INT_MAX) ++pointNumber_;
    if (options_.blankEvery != 0 && --blankCountdown_ == 0) {
      blankCountdown_ = options_.blankEvery;
      out->append('\n');
    }
  }

  // Counts `n` data lines copied unchanged (no -b in force).
  void countPlainPoints(int n) {
    pointNumber_ = n < INT_MAX - pointNumber_ ? pointNumber_ + n : INT_MAX;
  }

  // Data lines met so far in the current scan (1 during its first one);
  // it stays at INT_MAX in a scan of more lines than that.
  int pointNumber() const { return pointNumber_; }

 private:
  const ScanTextOptions& options_;
  // The -c letters with a..z made capitals: a line whose letter is only
  // here is written without its first word.
  const std::string commentCharsUpper_;
  // Under -H an "#O" line is tested with the letter P.
  const bool motorNamesGoWithPositions_;
  const FileHeaders& headers_;
  uint64_t sharedHeaderGeneration_ = 0;  // of the header last written to the shared output
  int pointNumber_ = 0;
  long long blankCountdown_ = 0;
  bool sharedOutputUsed_ = false;
};
