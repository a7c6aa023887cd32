#pragma once

// OutputTarget: where the scan text goes (standard output, one file per
// scan, or one file for all scans), the names of the output files, their
// opening and closing, the renumbering of -i and the check of the file's
// scan numbering. At most one output file is open at a time; the one writer
// is reused for every file.

#include <string>
#include <string_view>

#include "io/output_file.h"
#include "io/status.h"
#include "run/run_settings.h"

enum class OutputMode { PerScanFiles, OneFilePending, OneFileOpen, StandardOutput };

// The file name for scan `number` (the -2 name carries no number).
std::string composeOutputName(const RunSettings& settings, int number);

class OutputTarget {
 public:
  // `settings` and `messages` must outlive this object.
  OutputTarget(const RunSettings& settings, BufferedWriter* messages);

  // The device and inode of the input: no output file may be the input.
  void setInputIdentity(unsigned long long device, unsigned long long inode);

  // Makes standard output the target for the whole run. Fails, with
  // "\nERROR: Standard output is the input file.\n", when standard output is
  // the input file itself (as in scansift f - >> f, which would read what it
  // appends, without end).
  Status useStandardOutput();

  // At every "#S" word, before its number is read: `previousNumber` is the
  // number the previous scan was left with (-1 before the first).
  void noteScanWord(int previousNumber) {
    if (previousNumber > highestScanSeen_) highestScanSeen_ = previousNumber;
  }

  // Gives the selected scan its output: in the one-file and standard-output
  // modes the open stream; otherwise renumbers (-i) or checks the numbering,
  // names, reports and opens the file and writes `headerText` into it.
  // *currentScanNumber may change. Fails when the file cannot be opened or is
  // the input.
  Status openScanOutput(int fileScanNumber, int* currentScanNumber, std::string_view headerText);

  // End of a selected scan: closes a per-scan file.
  Status endScanOutput();

  // End of the run: closes the one file.
  Status finishRun();

  // Flushes and closes whatever is open, ignoring failures (fatal ends).
  void abandon();

  // The stream of the current scan. REQUIRES: a scan output is open.
  BufferedWriter* stream() { return &writer_; }
  // Standard output, or the one file once open.
  bool shared() const {
    return mode_ == OutputMode::StandardOutput || mode_ == OutputMode::OneFileOpen;
  }

 private:
  const RunSettings& settings_;
  BufferedWriter& messages_;
  BufferedWriter writer_;
  OutputMode mode_;
  std::string fileName_;
  int highestScanSeen_ = -2;
  int reportedHighest_ = -65535;
  int nextIndex_ = 1;
  bool haveInputIdentity_ = false;
  BufferedWriter::FileIdentity input_{};
};
