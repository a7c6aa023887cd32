#pragma once

// ScanText: which lines of a selected scan reach the output and in which
// form: the -H copy of the file header, the "#S" line, the comment filter of
// -# and -c, the -b blank lines inside a scan and the blank line between
// scans of a shared output. It also counts the points of the current scan.

#include <climits>
#include <functional>
#include <string>
#include <string_view>

#include "io/input_stream.h"
#include "io/output_file.h"
#include "output/scan_text_options.h"

class ScanText {
 public:
  // `options` must outlive this object.
  explicit ScanText(const ScanTextOptions& options);

  // -H: copies the lines of `input` up to the first line that begins with
  // "#S " (which stays in the input) into headerText(), each without a final
  // CR and with one line feed. `onLine` sees every copied line.
  void collectHeaderText(InputStream* input,
                         const std::function<void(std::string_view line)>& onLine);
  const std::string& headerText() const { return headerText_; }

  // At every "#S" word of the input (selected or not): restarts the -b count
  // (64-bit, so that -b 2147483647 does not overflow).
  void noteScanWord() { blankCountdown_ = static_cast<long long>(options_.blankEvery) + 1; }

  // Opens a selected scan on `out`: the blank line between scans of a shared
  // output, then the "#S" line with `scanNumber` and `command` (the rest of the
  // input line after the number, without a final CR). Resets the point count.
  void beginScanText(std::string_view command, int scanNumber, bool sharedOutput,
                     BufferedWriter* out);

  // A comment line of the body (without its final CR): whole, without its
  // first word, or not at all.
  void writeCommentLine(std::string_view line, BufferedWriter* out) const;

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
  std::string headerText_;
  int pointNumber_ = 0;
  long long blankCountdown_ = 0;
  bool sharedOutputUsed_ = false;
};
