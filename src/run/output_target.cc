#include "run/output_target.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <utility>

#include "run/messages.h"
#include "text/chars.h"
#include "text/decimal.h"

namespace {

// Writer threads at most. Creating files in one directory serialises in the
// file system beyond a few threads: on ext4, 1 GiB into 63,010 files took
// 1.6 s with 2 threads (and this one writing when the queue is full), as
// long with 3, and longer with 4, at twice the system time of 2.
constexpr int kMaxWriterThreads = 2;
// Finished scans that wait for a writer thread at most: per thread, and
// their text in all.
constexpr int kQueuedScansPerThread = 4;
constexpr size_t kQueuedBytesLimit = size_t{8} << 20;
// A scan text up to this size is held and handed to the writer threads; a
// larger one is written here as it is read. With the queue this bounds the
// memory held for files not yet written.
constexpr size_t kHeldScanLimit = size_t{4} << 20;

int writerThreadsForOutput(const OutputOptions& o) {
  if (o.oneFile || o.toStandardOutput) return 0;
  return ::writerThreadsFor(usableCores(), kMaxWriterThreads);
}

// Whether `name` is NAME_SSS_PPP.mca for the -PM prefix's last part NAME
// (the numbers as "%03i" writes them, a sign allowed).
bool isSpectrumFileName(std::string_view name, std::string_view base) {
  if (!name.starts_with(base) || !name.ends_with(".mca")) return false;
  name = name.substr(base.size(), name.size() - base.size() - 4);
  for (int part = 0; part < 2; ++part) {
    if (name.empty() || name[0] != '_') return false;
    name.remove_prefix(1);
    if (!name.empty() && name[0] == '-') name.remove_prefix(1);
    size_t digits = 0;
    while (digits < name.size() && isDigit(name[digits])) ++digits;
    if (digits == 0) return false;
    name.remove_prefix(digits);
  }
  return name.empty();
}

}  // namespace

std::string composeOutputName(const OutputOptions& o, int number, int occurrence) {
  std::string name = o.outputName;
  if (o.omitScanNumber) {
    if (o.outputExtension) name += *o.outputExtension;
    return name;
  }
  appendDecimal(&name, number, o.numberDigits);
  if (occurrence > 1) {
    name += '_';
    appendDecimal(&name, occurrence);
  }
  if (o.outputExtension) {
    name += '.';
    name += *o.outputExtension;
  }
  return name;
}

bool OutputTarget::Inputs::isMainInput(const struct stat& st) const {
  return have && identityOf(st) == main;
}

bool OutputTarget::Inputs::refuses(const struct stat& st) {
  if (isMainInput(st)) return true;
  if (!spectrumPrefix) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  if (!listed_) {
    listed_ = true;
    const std::string& prefix = *spectrumPrefix;
    const size_t slash = prefix.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : prefix.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? prefix : prefix.substr(slash + 1);
    if (DIR* dir = opendir(folder.c_str())) {
      while (const dirent* entry = readdir(dir)) {
        struct stat file;
        if (isSpectrumFileName(entry->d_name, base) &&
            fstatat(dirfd(dir), entry->d_name, &file, 0) == 0) {
          spectrumFiles_.push_back(identityOf(file));
        }
      }
      closedir(dir);
    }
  }
  return std::find(spectrumFiles_.begin(), spectrumFiles_.end(), identityOf(st)) !=
         spectrumFiles_.end();
}

int OutputTarget::DeferredFile::write(const char* data, size_t size) {
  if (armed_) {
    armed_ = false;
    OutputTarget& t = target_;
    t.opened_ = t.file_.open(t.fileName_, &t.refused_, &t.replaced_);
    if (t.opened_ == AtomicFile::OpenResult::Refused) return EEXIST;
    if (t.opened_ == AtomicFile::OpenResult::Failed) return t.file_.openError();
  }
  return target_.file_.write(data, size);
}

OutputTarget::OutputTarget(const OutputOptions& options, bool quiet, BufferedWriter* messages)
    : options_(options),
      quiet_(quiet),
      messages_(*messages),
      writerThreads_(writerThreadsForOutput(options)),
      refused_([this](const struct stat& st) { return inputs_.refuses(st); }),
      writer_(writerThreads_ > 0 ? kHeldScanLimit : BufferedWriter::kDefaultCapacity),
      mode_(options.oneFile ? OutputMode::OneFilePending : OutputMode::PerScanFiles) {}

void OutputTarget::setInputIdentity(unsigned long long device, unsigned long long inode) {
  inputs_.have = true;
  inputs_.main = FileIdentity{device, inode};
}

void OutputTarget::protectSpectrumFiles(const std::string& prefix) {
  inputs_.spectrumPrefix = prefix;
}

void OutputTarget::noteScanFound(int number, int occurrence) {
  hasPrevious_ = scanOccurrence_ > 0;
  previousNumber_ = scanNumber_;
  scanNumber_ = number;
  scanOccurrence_ = occurrence;
}

Status OutputTarget::useStandardOutput() {
  struct stat st;
  if (fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) && inputs_.isMainInput(st)) {
    return standardOutputIsInputError();
  }
  mode_ = OutputMode::StandardOutput;
  writer_.attach(STDOUT_FILENO);
  return Status::ok();
}

Status OutputTarget::openScanOutput(int fileScanNumber, int* currentScanNumber,
                                    std::string_view headerText) {
  if (held_) return holdScanOutput(fileScanNumber, currentScanNumber, headerText);
  if (options_.reindex) *currentScanNumber = nextIndex_++;
  if (mode_ == OutputMode::StandardOutput) return Status::ok();
  if (mode_ == OutputMode::OneFileOpen) {
    if (!quiet_) writeAppendProgress(fileName_, fileScanNumber, &messages_);
    return Status::ok();
  }
  if (pool_ && pool_->failed()) return poolFailure();

  if (!options_.reindex && hasPrevious_ && (scanOccurrence_ > 1 || scanNumber_ < previousNumber_)) {
    if (numberingErrorsShown_ < kMaxNumberingErrorsShown) {
      ++numberingErrorsShown_;
      writeNumberingError(scanNumber_, scanOccurrence_, previousNumber_, &messages_);
    } else {
      ++numberingErrorsHidden_;
    }
  }
  int occurrence = mode_ == OutputMode::PerScanFiles ? namesWritten_.add(*currentScanNumber) : 1;
  fileName_ = composeOutputName(options_, *currentScanNumber, occurrence);
  if (!quiet_) writeOpenProgress(fileScanNumber, fileName_, &messages_);
  if (!staleRemoved_) {
    staleRemoved_ = true;
    (void)removeStaleTemporaries(options_.outputName);
  }
  if (mode_ == OutputMode::PerScanFiles && writerThreads_ > 0 && filesNamed_++ > 0) {
    if (!pool_) {
      WriterPool::Limits limits;
      limits.threads = writerThreads_;
      limits.queuedFiles = writerThreads_ * kQueuedScansPerThread;
      limits.queuedBytes = kQueuedBytesLimit;
      limits.bufferCapacity = writer_.capacity();
      pool_ = std::make_unique<WriterPool>(
          limits, [this](const std::string& path, std::string_view text) {
            return writeWholeFile(path, text, &refused_, &replaced_);
          });
    }
    opened_ = AtomicFile::OpenResult::Opened;
    deferred_.arm();
    writer_.attach(&deferred_);
    writer_.append(headerText);
    return Status::ok();
  }
  opened_ = file_.open(fileName_, &refused_, &replaced_);
  if (opened_ != AtomicFile::OpenResult::Opened) return currentFileFailure(file_.openError());
  if (mode_ == OutputMode::OneFilePending) {
    // The one file takes every scan: its writing overlaps the reading.
    mode_ = OutputMode::OneFileOpen;
    background_.reset(&file_);
    writer_.attach(&background_);
  } else {
    writer_.attach(&file_);
  }
  writer_.append(headerText);
  return Status::ok();
}

Status OutputTarget::fileFailure(const std::string& path, AtomicFile::OpenResult open, int error) {
  if (open == AtomicFile::OpenResult::Refused) {
    struct stat st;
    const bool main = ::stat(path.c_str(), &st) == 0 && inputs_.isMainInput(st);
    return main ? outputIsInputError(path) : outputIsSpectrumFileError(path);
  }
  if (open == AtomicFile::OpenResult::Failed) return cannotOpenError(path, error);
  return cannotWriteError(path, error);
}

Status OutputTarget::fileFailure(const WriterPool::Failure& failure) {
  return fileFailure(failure.path, failure.outcome.open, failure.outcome.error);
}

Status OutputTarget::currentFileFailure(int error) {
  return fileFailure(fileName_, opened_, error);
}

Status OutputTarget::closeFile() {
  // A text that never left the buffer, and that the file there holds
  // already, leaves that file as it is (see writeWholeFile()). The one
  // file's thread is done first: it counts the bytes written.
  (void)background_.settle();
  if (file_.isOpen() && !writer_.failed() && file_.bytesWritten() == 0 &&
      file_.replacesFileOfLength(writer_.buffered()) &&
      holdsTextAlready(fileName_, writer_.bufferedText(), &refused_)) {
    writer_.drop();
    file_.discard();
    return Status::ok();
  }
  int error = writer_.close();
  if (error == 0 && file_.isOpen()) error = file_.commit();
  file_.discard();
  if (error == 0) return Status::ok();
  // The files on the writer threads belong to earlier scans.
  if (pool_) {
    if (std::optional<WriterPool::Failure> failure = pool_->finish()) return fileFailure(*failure);
  }
  return currentFileFailure(error);
}

Status OutputTarget::poolFailure() {
  std::optional<WriterPool::Failure> failure = pool_->finish();
  // A pool that refuses files has a failure; EIO stands in should it not.
  return failure ? fileFailure(*failure) : cannotWriteError(fileName_, EIO);
}

Status OutputTarget::writeStatus() {
  if (!writer_.failed()) return Status::ok();
  if (held_) return heldScanFailure(writer_.error());
  if (mode_ == OutputMode::StandardOutput) return cannotWriteStandardOutputError(writer_.error());
  // The files on the writer threads belong to earlier scans.
  if (pool_) {
    if (std::optional<WriterPool::Failure> failure = pool_->finish()) {
      return fileFailure(*failure);
    }
  }
  return currentFileFailure(writer_.error());
}

Status OutputTarget::handOverHeldScan() {
  std::unique_ptr<char[]> buffer = pool_->takeBuffer();
  size_t size;
  writer_.takeBuffered(&buffer, &size);
  if (!pool_->submit(fileName_, std::move(buffer), size)) return poolFailure();
  return Status::ok();
}

Status OutputTarget::endScanOutput() {
  if (held_) {
    (void)writer_.flush();  // the scan goes whole to the held bytes
    return writeStatus();
  }
  if (deferred_.armed()) {
    deferred_.disarm();
    return handOverHeldScan();
  }
  if (mode_ == OutputMode::PerScanFiles) return closeFile();
  // A reader of standard output (gnuplot, a pipe) waiting on a live input
  // gets each scan whole.
  if (mode_ == OutputMode::StandardOutput && flushEachScan_) (void)writer_.flush();
  return writeStatus();
}

Status OutputTarget::finishRun() {
  if (held_) {
    if (Status written = writeHeldScan(); !written.isOk()) return written;
  }
  if (mode_ == OutputMode::OneFileOpen) {
    if (Status closed = closeFile(); !closed.isOk()) return closed;
  }
  if (mode_ == OutputMode::StandardOutput) (void)writer_.flush();
  if (pool_) {
    if (std::optional<WriterPool::Failure> failure = pool_->finish()) {
      return fileFailure(*failure);
    }
  }
  if (numberingErrorsHidden_ > 0) writeNumberingErrorCount(numberingErrorsHidden_, &messages_);
  return writeStatus();
}

void OutputTarget::abandon() {
  if (mode_ == OutputMode::StandardOutput) {
    (void)writer_.flush();
  } else {
    deferred_.disarm();
    writer_.drop();
    (void)background_.settle();  // its thread may still write to file_
    file_.discard();
  }
  if (pool_) (void)pool_->finish();
}

void OutputTarget::holdEachScan(size_t memoryLimit) {
  std::vector<std::string> folders;
  if (!options_.toStandardOutput) {
    const size_t slash = options_.outputName.rfind('/');
    folders.push_back(slash == std::string::npos ? "." : options_.outputName.substr(0, slash + 1));
  }
  const char* tmpdir = getenv("TMPDIR");
  folders.emplace_back(tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp");
  held_ = std::make_unique<HeldBytes>(std::move(folders), memoryLimit);
}

Status OutputTarget::holdScanOutput(int fileScanNumber, int* currentScanNumber,
                                    std::string_view headerText) {
  // The scan held is the first and only one written.
  if (options_.reindex) *currentScanNumber = nextIndex_;
  if (!holdsScan_ && mode_ == OutputMode::StandardOutput) {
    // What went to standard output before the first scan (the header of
    // -H, the titles of --list) goes out as it would.
    (void)writer_.flush();
    if (Status s = writeStatus(); !s.isOk()) return s;
  }
  dropHeldScan();
  holdsScan_ = true;
  writer_.attach(held_.get());
  if (mode_ == OutputMode::StandardOutput) return Status::ok();
  BufferedWriter notes(0);
  notes.attachMemory(&heldNotes_);
  if (!options_.reindex && hasPrevious_ && (scanOccurrence_ > 1 || scanNumber_ < previousNumber_)) {
    writeNumberingError(scanNumber_, scanOccurrence_, previousNumber_, &notes);
  }
  fileName_ = composeOutputName(options_, *currentScanNumber);
  if (!quiet_) writeOpenProgress(fileScanNumber, fileName_, &notes);
  (void)notes.flush();
  if (mode_ == OutputMode::OneFilePending) mode_ = OutputMode::OneFileOpen;
  writer_.append(headerText);
  return Status::ok();
}

void OutputTarget::dropHeldScan() {
  if (!held_) return;
  holdsScan_ = false;
  held_->clear();
  heldNotes_.clear();
}

Status OutputTarget::writeHeldScan() {
  (void)writer_.flush();
  if (holdsScan_ && writer_.failed()) return heldScanFailure(writer_.error());
  std::unique_ptr<HeldBytes> held = std::move(held_);
  if (mode_ == OutputMode::StandardOutput) {
    writer_.attach(STDOUT_FILENO);
    if (!holdsScan_) return Status::ok();
  } else {
    if (!holdsScan_) {
      // Nothing to write: no file is opened.
      writer_.drop();
      if (mode_ == OutputMode::OneFileOpen) mode_ = OutputMode::OneFilePending;
      return Status::ok();
    }
    messages_.append(heldNotes_);
    (void)removeStaleTemporaries(options_.outputName);
    opened_ = file_.open(fileName_, &refused_, &replaced_);
    if (opened_ != AtomicFile::OpenResult::Opened) return currentFileFailure(file_.openError());
    writer_.attach(&file_);
  }
  if (int error = held->writeTo(&writer_); error != 0) {
    writer_.drop();
    file_.discard();
    held_ = std::move(held);
    return heldScanFailure(error);
  }
  if (mode_ == OutputMode::PerScanFiles) return closeFile();
  // The one file is closed, standard output flushed, by finishRun().
  return Status::ok();
}

Status OutputTarget::heldScanFailure(int error) const {
  return cannotHoldScanError(held_->folder(), error);
}
