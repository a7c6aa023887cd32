#pragma once

// OutputTarget: where the scan text goes (standard output, one file per
// scan, or one file for all scans), the names of the output files, their
// opening and closing, the renumbering of -i and the check of the file's
// scan numbering. The one writer is reused for every file.
//
// Per-scan files on a machine with more than one core go to writer threads
// (WriterPool): from the second file on, the writer holds a scan's text and
// endScanOutput() hands it over whole; the threads create and write the
// files while the next scans are read. The first file is opened here, so a
// folder that cannot be written ends the run at the first scan before any
// thread starts; a scan too large to hold (kHeldScanLimit) has its file
// opened and written here, while the threads go on with the earlier ones.
// What the user sees stays the same: the progress entries and the numbering
// message are written here, in scan order, when a scan's file is named. The
// run ends at the first failed file it learns of (openScanOutput(),
// endScanOutput(), writeStatus() and finishRun() look), with the message of
// the earliest failed file in scan order; progress entries of scans after
// that file may stand before the message. Standard output and the one file
// of -1/-2 are written here alone.
//
// Every output file is an AtomicFile (io/atomic_file.h): written as a file
// without a name in its folder and put into place when complete (linked, or
// exchanged with the file it replaces), so an interrupted or failed run
// leaves each file as it was or whole. A file that fails, and the file
// being written when the run ends in an error (abandon()), are never put in
// place; files completed before stay. The first file opened first removes
// the temporaries that killed runs left for the output name. Files that
// outputs replace are freed by ReplacedFiles, out of the run's way.
// Standard output and outputs that are not regular files are written
// directly.
//
// --last on an input read once (a pipe, a compressed file), holdEachScan():
// no scan is known to be the last before the input ends, so every scan's
// text is held (HeldBytes: memory up to a bound, then an unnamed temporary
// file in the output's folder or $TMPDIR) with its progress entry and
// numbering message; the scan opened next drops it. finishRun() writes the
// one held last as the run's only scan: named, numbered (-i) and reported
// as --last on a regular file would, its file opened only then.
//
// No output file may be an input: the main input, or with -PM a file of the
// spectrum files' folder named as -PM names them (checked by device and
// inode; the folder is listed once, at the first output file that exists).

#include <sys/stat.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "io/atomic_file.h"
#include "io/background_destination.h"
#include "io/buffered_writer.h"
#include "io/held_bytes.h"
#include "io/replaced_files.h"
#include "io/writer_pool.h"
#include "run/scan_counts.h"

// What the output name, the extension and -1, -2, -3, -4, -i say.
struct OutputOptions {
  std::string outputName;
  std::optional<std::string> outputExtension;
  bool toStandardOutput = false;  // the output name is "-"
  bool oneFile = false;           // -1 or -2
  bool omitScanNumber = false;    // -2: the one file's name carries no number
  int numberDigits = 2;           // -3, -4
  bool reindex = false;           // -i
};

enum class OutputMode { PerScanFiles, OneFilePending, OneFileOpen, StandardOutput };

// The file name for scan `number` (the -2 name carries no number). A scan
// number met again in the same run (`occurrence` 2, 3, ...) gets the mark
// "_2", "_3", ... right after the number, before the extension: out05.dat,
// out05_2.dat. No scan's own name has a "_" after its number, so such a name
// never stands for another scan.
std::string composeOutputName(const OutputOptions& options, int number, int occurrence = 1);

class OutputTarget {
 public:
  // `options` and `messages` must outlive this object. `quiet`: no
  // progress entries.
  OutputTarget(const OutputOptions& options, bool quiet, BufferedWriter* messages);

  // The device and inode of the input: no output file may be the input.
  void setInputIdentity(unsigned long long device, unsigned long long inode);
  // The -PM prefix: no output file may be one of its spectrum files.
  void protectSpectrumFiles(const std::string& prefix);

  // Makes standard output the target for the whole run. Fails when standard
  // output is the input file itself (as in scansift f - >> f, which would
  // read what it appends, without end).
  Status useStandardOutput();

  // At every scan the search finds, selected or not, before
  // openScanOutput(): its number and occurrence in the input. A scan whose
  // number repeats one met before, or is below the number of the scan
  // before it, is a numbering error, told when it opens a per-scan file
  // (without -i).
  void noteScanFound(int number, int occurrence);

  // --last on an input read once: from now on every scan is held, and only
  // the last one is written, at finishRun() (see above). `memoryLimit`: the
  // bytes held in memory before they go to a temporary file. REQUIRES: no
  // scan output opened yet.
  void holdEachScan(size_t memoryLimit = HeldBytes::kDefaultMemoryLimit);
  // Each scan opened drops the one before: a sink writes every scan as the
  // first of the run.
  bool holdsEachScan() const { return held_ != nullptr; }
  // Whether a scan is held, to be written at finishRun().
  bool holdsScan() const { return held_ != nullptr && holdsScan_; }
  // A scan not selected started, or the reading stopped before one: the
  // scan held is not the last; it is dropped.
  void dropHeldScan();

  // Gives the selected scan its output. -i renumbers every written scan. In
  // the one-file and standard-output modes the scan goes to the open stream;
  // otherwise the numbering error of the scan, if any, is told (without -i;
  // the first kMaxNumberingErrorsShown, the others counted for finishRun()),
  // and the file is named
  // (a scan number this run has already written gets an occurrence mark),
  // reported, opened, and `headerText` written into it. *currentScanNumber
  // may change. Fails when the file cannot be opened or is the input.
  Status openScanOutput(int fileScanNumber, int* currentScanNumber, std::string_view headerText);

  // Ok, or the failure of the first write to the current output (a failed
  // file of an earlier scan on the writer threads comes first).
  Status writeStatus();

  // Whether standard output is flushed at the end of each scan: for a
  // reader that waits on a running experiment (the input is a pipe or FIFO).
  // Off, the buffer goes out when it is full and at the end of the run (a
  // regular input never waits, so its reader gets everything at once).
  // On by default.
  void setFlushEachScan(bool flush) { flushEachScan_ = flush; }

  // End of a selected scan: closes a per-scan file, flushes standard output
  // when setFlushEachScan says so.
  Status endScanOutput();

  // End of the run: closes the one file, waits for the writer threads, and
  // writes the count of the numbering errors not told.
  Status finishRun();

  // Numbering errors told in a run; later ones are only counted.
  static constexpr int kMaxNumberingErrorsShown = 10;

  // A fatal end: flushes standard output, drops the file being written
  // (its temporary is removed, the old file stays), waits for the writer
  // threads (the files handed to them are finished), ignoring failures.
  void abandon();

  // The stream of the current scan. REQUIRES: a scan output is open.
  BufferedWriter* stream() { return &writer_; }
  // Each selected scan gets a file of its own.
  bool opensPerScanFiles() const { return mode_ == OutputMode::PerScanFiles; }
  // Standard output, or the one file once open.
  bool shared() const {
    return mode_ == OutputMode::StandardOutput || mode_ == OutputMode::OneFileOpen;
  }

 private:
  // Waits for the writer threads; the message of their earliest failed
  // file. REQUIRES: pool_ has failed.
  Status poolFailure();
  // Hands the held text of the current per-scan file to the writer threads.
  Status handOverHeldScan();
  // Puts the current file in place (or drops it when its writing failed).
  Status closeFile();
  // The message for the file `path` that could not be written: how its
  // open went, and the errno of the failure.
  Status fileFailure(const std::string& path, AtomicFile::OpenResult open, int error);
  Status fileFailure(const WriterPool::Failure& failure);
  // The message for the current file, failed with `error`.
  Status currentFileFailure(int error);

  // holdEachScan(): openScanOutput() and finishRun() while scans are held.
  Status holdScanOutput(int fileScanNumber, int* currentScanNumber, std::string_view headerText);
  Status writeHeldScan();
  Status heldScanFailure(int error) const;

  // A destination that opens the current file at its first write: a held
  // scan text that outgrows the writer's buffer goes on to its file here.
  class DeferredFile final : public OutputDestination {
   public:
    explicit DeferredFile(OutputTarget* target) : target_(*target) {}
    void arm() { armed_ = true; }
    void disarm() { armed_ = false; }
    bool armed() const { return armed_; }
    int write(const char* data, size_t size) override;

   private:
    OutputTarget& target_;
    bool armed_ = false;
  };

  // The inputs no output may be (see above); called from the writer
  // threads too.
  class Inputs {
   public:
    bool refuses(const struct stat& st);
    bool isMainInput(const struct stat& st) const;
    bool have = false;
    FileIdentity main;
    std::optional<std::string> spectrumPrefix;

   private:
    std::mutex mutex_;
    bool listed_ = false;
    std::vector<FileIdentity> spectrumFiles_;
  };

  const OutputOptions& options_;
  const bool quiet_;
  BufferedWriter& messages_;
  const int writerThreads_;  // 0: every file is written here
  Inputs inputs_;
  RefusedFiles refused_;
  ReplacedFiles replaced_;  // outlives the pool, whose threads hand it files
  BufferedWriter writer_;
  AtomicFile file_;  // the current file written here
  // Writes the one file (-1/-2) to file_ on a thread of its own; declared
  // after file_, so that its thread ends first.
  BackgroundDestination background_;
  AtomicFile::OpenResult opened_ = AtomicFile::OpenResult::Opened;
  DeferredFile deferred_{this};
  bool staleRemoved_ = false;
  std::unique_ptr<WriterPool> pool_;  // made at the second per-scan file
  long long filesNamed_ = 0;          // per-scan files named so far
  OutputMode mode_;
  std::string fileName_;
  // The scan found last and the one before it, for the numbering error.
  int scanNumber_ = 0;
  int scanOccurrence_ = 0;
  int previousNumber_ = 0;
  bool hasPrevious_ = false;
  int numberingErrorsShown_ = 0;
  long long numberingErrorsHidden_ = 0;
  int nextIndex_ = 1;
  bool flushEachScan_ = true;
  ScanNumberCounts namesWritten_;    // per-scan files written, by the number in their name
  std::unique_ptr<HeldBytes> held_;  // holdEachScan(): the text of the scan held
  std::string heldNotes_;            // its progress entry and numbering message
  bool holdsScan_ = false;           // a scan has been held
};
