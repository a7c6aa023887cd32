#pragma once

// The reading layer of the Python module: a spec file as an index of its
// scans, and one scan parsed into arrays. No Python here; module.cc wraps it.
//
// ScanIndex is one pass over the file (the --list pass), made as far as it
// is asked for: where each scan's "#S" line starts (its byte offset in the
// bytes the input stream hands out, decoded ones for a compressed file), its
// number and occurrence, command, date, line number, and which file header
// is in effect; the number of points on demand, in a second pass.
// ScanReader then reads one scan from its offset: labels, the points' values
// as doubles, motor positions, header lines, and the spectrum blocks of every
// device. Both read a body through the program's own ScanBodyReader
// (run/scan_body_reader.h): where it ends, which lines are header, data and
// text lines (a text line is no point), and, for spectra, every block under
// the options of -P@A -PMCADEV all (everyBlockOptions()): "@A" and announced
// "@NAME" blocks with their continuation lines, in either order:
//
// - usual order: a point's blocks follow its data line (and the comment or
//   text lines after it); the k-th of them is device k;
// - spectrum-first order (the scan's first block comes before its first
//   data line): a point's blocks precede its data line. The blocks after the
//   last data line belong to no point and are left out of the rows (the
//   program's -P@A keeps them at the scan's end, where silx counts them as
//   further spectra of the scan's last point); a scan without any data line
//   keeps its blocks as one row, as the program writes them.
//
// Values: a word that is a number in whole is the double nearest to it
// (std::from_chars; "nan" and "inf" as IEEE values, a leading '+' allowed);
// any other word ("None", "-", "1.5abc") is NaN.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "io/buffered_writer.h"
#include "io/input_stream.h"
#include "io/read_failure.h"
#include "run/scan_body_reader.h"
#include "spectra/spectrum_options.h"

// The date of a scan that find() passed over without reading its body.
inline constexpr uint32_t kDateUnread = UINT32_MAX;

// One scan of the index: 56 bytes, its two texts in the index's text pool.
struct ScanEntry {
  unsigned long long offset = 0;     // of the first byte of its "#S" line
  long long line = 0;                // line number of the "#S" line, from 1
  unsigned long long textStart = 0;  // command, then date, in ScanIndex's pool
  uint32_t commandSize = 0;
  uint32_t dateSize = 0;  // kDateUnread while the body has not been read for it
  long long points = -1;  // its data lines; -1 until ScanIndex::countPoints()
  int number = 0;
  int occurrence = 0;     // 1 for the first scan of its number, 2 for the next, ...
  int header = 0;         // ScanIndex::header() in effect
  uint32_t nextSame = 0;  // while the index grows: the next scan of its number, 0 for none
};

// Why a file could not be read: an errno from opening or reading it, or
// compressed data that could not be decoded. `message` is the program's own
// wording ("Cannot read file f.gz: ..."), without its "ERROR: " and line ends.
struct ReadProblem {
  int openError = 0;  // errno of a failed open, else 0
  ReadFailure failure;
  std::string message;

  bool failed() const { return openError != 0 || failure.failed(); }
};

// The index grows as far as it is asked: open() reads nothing past the
// first buffer, find() reads on until the scan is met (as -s N -S stops),
// complete() to the end. Entries, once there, never change; the index's
// own input is released when it is complete. Not thread-safe: a grow and
// any other call must not overlap (readScans() runs on a complete index).
class ScanIndex {
 public:
  ScanIndex();
  ~ScanIndex();
  ScanIndex(const ScanIndex&) = delete;
  ScanIndex& operator=(const ScanIndex&) = delete;

  // Opens `path`. False with *problem set when it cannot be opened.
  bool open(const std::string& path, ReadProblem* problem);
  // Reads to the end of the file. On a read failure *problem says why, and
  // the index holds what was read before it (and is complete).
  void complete(ReadProblem* problem);
  bool isComplete() const { return builder_ == nullptr; }
  // Reads on until the index holds more than `i` scans or is complete.
  void growPast(size_t i, ReadProblem* problem);
  // The same as open() then complete().
  void build(const std::string& path, ReadProblem* problem) {
    if (open(path, problem)) complete(problem);
  }

  // What is indexed so far (complete() first for the whole file).
  size_t size() const { return entries_.size(); }
  const ScanEntry& entry(size_t i) const { return entries_[i]; }
  std::string_view command(size_t i) const {
    return std::string_view(texts_).substr(entries_[i].textStart, entries_[i].commandSize);
  }
  // Empty while !dateRead(i): find() passes over the bodies of the scans
  // before the one asked for (as -s N -S does) and leaves their dates to
  // countPoints(), or to the scan's own reading (ScanData::date).
  std::string_view date(size_t i) const {
    const ScanEntry& e = entries_[i];
    if (e.dateSize == kDateUnread) return {};
    return std::string_view(texts_).substr(e.textStart + e.commandSize, e.dateSize);
  }
  bool dateRead(size_t i) const { return entries_[i].dateSize != kDateUnread; }
  // The file header in effect (its lines, each with its line feed). The
  // reference stays valid while the index lives, as it grows too.
  const std::string& header(int id) const { return headers_[id]; }

  // The scan with `number` and `occurrence`, reading on as far as needed;
  // -1 when the file holds none (the index is then complete).
  long long find(int number, int occurrence, ReadProblem* problem);
  // How many scans carry `number`; the three below need a complete index.
  int occurrences(int number) const;
  int lowestNumber() const { return lowest_; }
  int highestNumber() const { return highest_; }
  Compression compression() const { return compression_; }
  // Counts the points of every scan (one more pass over the file), and
  // reads the dates find() left unread; needs a complete index. On failure *problem says why and
  // the points stay -1.
  void countPoints(ReadProblem* problem);
  bool pointsCounted() const { return pointsCounted_; }
  // Stops the growth and releases the input (the index keeps what it holds).
  void closeInput();

 private:
  struct Builder;
  // Indexes the next scan; false at the end of the input (then complete).
  // Without `withDate` its body is passed over, its date left unread.
  bool indexNext(ReadProblem* problem, bool withDate = true);
  void finish(ReadProblem* problem);
  long long findIndexed(int number, int occurrence) const;

  std::unique_ptr<Builder> builder_;  // the reading state while the index grows
  std::string path_;
  std::vector<ScanEntry> entries_;
  std::string texts_;
  std::deque<std::string> headers_;  // a deque: references survive growth
  std::vector<uint32_t> byKey_;      // once complete: entries ordered by (number, occurrence)
  int lowest_ = 0, highest_ = 0;
  bool pointsCounted_ = false;
  Compression compression_ = Compression::None;
};

// The spectrum blocks of one device of a scan: the k-th block of each
// point, its channel values as doubles.
struct DeviceSpectra {
  std::string name;            // the block's prefix: "@A", "@mca1"
  std::vector<double> values;  // points x channels, row-major, NaN-padded
  size_t rows = 0;             // the scan's points (see ScanData)
  size_t channels = 0;         // the longest block's channel count
  std::vector<double> chann;   // "#@CHANN count first last step": first, step; empty if none
};

// One scan read into arrays. `values` is points x columns, row-major;
// columns is the widest data line's value count (the labels' count for a
// scan without points); shorter rows are padded with NaN and `ragged` set.
struct ScanData {
  std::vector<std::string> labels;  // of the "#L" line, as written ("Two Theta")
  std::vector<double> values;
  size_t points = 0;
  size_t columns = 0;
  bool ragged = false;
  std::vector<std::pair<std::string, double>> motors;  // "#O" names, "#P" positions
  std::vector<std::string> header;                     // the scan's '#' lines, no CR
  std::string date;          // its first "#D" line's text, as ScanIndex::date() gives it
  bool spectraRead = false;  // devices below were read
  std::vector<DeviceSpectra> devices;
};

// The spectrum options under which the body reader hands every block of a
// scan, as it stands, to ScanSink::spectrumBlock(): those of -P@A -PMCADEV all.
inline SpectrumOptions everyBlockOptions() {
  SpectrumOptions o;
  o.writeSpectra = true;
  o.allDevices = true;
  o.layout = SpectrumLayout::AtLines;
  return o;
}

// Reads scans by their index entry. Moves forward through the input while
// the scans asked for come in file order, and opens the file again for one
// before its position (a plain file is sought, a compressed one decoded up
// to the offset). Not thread-safe: one reader per thread.
class ScanReader {
 public:
  // `index` must outlive the reader; it may grow between calls.
  ScanReader(std::string path, const ScanIndex* index) : path_(std::move(path)), index_(index) {}

  // Reads scan `i` into *data, with its spectra when `spectra`. False with
  // *problem set when the file cannot be read as far.
  bool read(size_t i, bool spectra, ScanData* data, ReadProblem* problem);

 private:
  std::string path_;
  const ScanIndex* index_;
  InputStream input_;
  bool open_ = false;
  SpectrumOptions noSpectra_;
  // -P@A -PMCADEV all, nothing written: every block handed to the sink.
  SpectrumOptions everyBlock_ = everyBlockOptions();
  BufferedWriter messages_{0};                  // the body reader's notes: none without -PM
  std::unique_ptr<ScanBodyReader> body_;        // without spectra
  std::unique_ptr<ScanBodyReader> blocksBody_;  // with every block
};

// Reads every scan of a complete index, in file order, on `threads` worker
// threads (one for a compressed file) that run ahead of the caller: the
// file is cut into chunks of about kChunkBytes, each worker takes the next
// chunk not yet taken and reads its scans on its own ScanReader, and at
// most window() chunks beyond the one being handed out are read or held,
// so that memory stays bounded whatever the file's size. take() hands the
// chunks out in file order. Nothing here touches Python: the caller waits
// in take() without the GIL.
class ScanPrefetcher {
 public:
  static constexpr unsigned long long kChunkBytes = 1 << 20;

  struct Chunk {
    size_t first = 0;  // index of its first scan
    std::vector<ScanData> scans;
    ReadProblem problem;  // the first problem met; the scans before it are there
  };

  // `index` must be complete and outlive the prefetcher; `spectra` reads
  // each scan's spectra too. The workers start at once.
  ScanPrefetcher(std::string path, const ScanIndex* index, int threads, bool spectra);
  ~ScanPrefetcher();  // stops and joins the workers
  ScanPrefetcher(const ScanPrefetcher&) = delete;
  ScanPrefetcher& operator=(const ScanPrefetcher&) = delete;

  // The next chunk in file order, waiting for it to be read; false once
  // every chunk was handed out.
  bool take(Chunk* out);
  size_t window() const { return window_; }

 private:
  void work(ScanReader* reader);

  const ScanIndex& index_;
  const bool spectra_;
  std::vector<size_t> starts_;  // first scan of each chunk, and index.size() last
  size_t window_ = 1;
  std::vector<std::unique_ptr<ScanReader>> readers_;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t nextToRead_ = 0;                   // the next chunk a worker takes
  size_t nextToTake_ = 0;                   // the next chunk take() hands out
  std::vector<std::optional<Chunk>> done_;  // read chunks not yet handed out
  bool stop_ = false;
  std::vector<std::thread> workers_;
};

// The value of one word (see above). Exposed for the tests and the bench.
double parseValue(std::string_view word);
