#pragma once

// ScanText: which lines of a selected scan reach the output and in which
// form: the -H copy of the file header in effect, the "#S" line, the comment
// filter of -# and -c, the -b blank lines inside a scan and the blank line
// between scans of a shared output. It also counts the points of the current
// scan.

#include <climits>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "io/input_stream.h"
#include "io/output_file.h"
#include "output/file_headers.h"
#include "output/scan_text_options.h"

class ScanText {
  // The test of the comment filter for the letter after "#" (NUL for a line
  // that ends there): NUL passes any non-empty letter set.
  static bool letterIn(std::string_view letters, char letter) {
    return letter == '\0' || letters.find(letter) != std::string_view::npos;
  }

 public:
  // `options` must outlive this object.
  explicit ScanText(const ScanTextOptions& options);

  // -H: copies the lines of `input` up to the first line on which the search
  // starts a scan (searchStartsScanOn; that line stays in the input) as the
  // first header, each without a
  // final CR and with one line feed, as far as the copy stays within `limit`
  // bytes (kHeaderCopyLimit; a line feed may follow the last byte). The rest
  // is passed over without being held, except that `onMotorRow` sees every
  // line that begins with "#O" or "#o" whole, copied or not. True when part
  // of the header was left out.
  bool collectHeaderText(InputStream* input, size_t limit,
                         const std::function<void(std::string_view line)>& onMotorRow);
  // -H, later headers: the lines between scans and the scan starts (see
  // FileHeaders).
  FileHeaders& headers() { return headers_; }
  // The header a new per-scan file begins with: the one in effect.
  const std::string& headerText() const { return headers_.current(); }
  // The header the one file of -1/-2 (or standard output) begins with: the
  // file's first; a later one is written before the first scan after it.
  const std::string& firstHeaderText() const { return headers_.first(); }

  // At every "#S" word of the input (selected or not): restarts the -b count
  // (64-bit, so that -b 2147483647 does not overflow).
  void noteScanWord() { blankCountdown_ = static_cast<long long>(options_.blankEvery) + 1; }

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
  FileHeaders headers_;
  uint64_t sharedHeaderGeneration_ = 0;  // of the header last written to the shared output
  int pointNumber_ = 0;
  long long blankCountdown_ = 0;
  bool sharedOutputUsed_ = false;
};
