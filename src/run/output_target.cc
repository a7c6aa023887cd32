#include "run/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "run/messages.h"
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

// The message for the file `path` that could not be written: how its open
// went, and the errno of the failure.
Status fileFailure(const std::string& path, BufferedWriter::OpenResult open, int error) {
  switch (open) {
    case BufferedWriter::OpenResult::Failed: return cannotOpenError(path, error);
    case BufferedWriter::OpenResult::Refused: return outputIsInputError(path);
    case BufferedWriter::OpenResult::Opened: break;
  }
  return cannotWriteError(path, error);
}

Status fileFailure(const WriterPool::Failure& failure) {
  return fileFailure(failure.path, failure.outcome.open, failure.outcome.error);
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

OutputTarget::OutputTarget(const OutputOptions& options, bool quiet, BufferedWriter* messages)
    : options_(options),
      quiet_(quiet),
      messages_(*messages),
      writerThreads_(writerThreadsForOutput(options)),
      writer_(writerThreads_ > 0 ? kHeldScanLimit : BufferedWriter::kDefaultCapacity),
      mode_(options.oneFile ? OutputMode::OneFilePending : OutputMode::PerScanFiles) {}

void OutputTarget::setInputIdentity(unsigned long long device, unsigned long long inode) {
  haveInputIdentity_ = true;
  input_ = BufferedWriter::FileIdentity{device, inode};
}

Status OutputTarget::useStandardOutput() {
  struct stat st;
  if (haveInputIdentity_ && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_dev == input_.device && st.st_ino == input_.inode) {
    return standardOutputIsInputError();
  }
  mode_ = OutputMode::StandardOutput;
  writer_.attach(STDOUT_FILENO);
  return Status::ok();
}

Status OutputTarget::openScanOutput(int fileScanNumber, int* currentScanNumber,
                                    std::string_view headerText) {
  if (options_.reindex) *currentScanNumber = nextIndex_++;
  if (mode_ == OutputMode::StandardOutput) return Status::ok();
  if (mode_ == OutputMode::OneFileOpen) {
    if (!quiet_) writeAppendProgress(fileName_, fileScanNumber, &messages_);
    return Status::ok();
  }
  if (pool_ && pool_->failed()) return poolFailure();

  if (!options_.reindex && *currentScanNumber <= highestScanSeen_ &&
      reportedHighest_ < highestScanSeen_) {
    writeNumberingError(*currentScanNumber, highestScanSeen_, &messages_);
    reportedHighest_ = highestScanSeen_;
  }
  int occurrence = mode_ == OutputMode::PerScanFiles ? namesWritten_.add(*currentScanNumber) : 1;
  fileName_ = composeOutputName(options_, *currentScanNumber, occurrence);
  if (!quiet_) writeOpenProgress(fileScanNumber, fileName_, &messages_);
  const BufferedWriter::FileIdentity* refused = haveInputIdentity_ ? &input_ : nullptr;
  if (mode_ == OutputMode::PerScanFiles && writerThreads_ > 0 && filesNamed_++ > 0) {
    if (!pool_) {
      WriterPool::Limits limits;
      limits.threads = writerThreads_;
      limits.queuedFiles = writerThreads_ * kQueuedScansPerThread;
      limits.queuedBytes = kQueuedBytesLimit;
      limits.bufferCapacity = writer_.capacity();
      pool_ =
          std::make_unique<WriterPool>(limits, [have = haveInputIdentity_, input = input_](
                                                   const std::string& path, std::string_view text) {
            return writeWholeFile(path, text, have ? &input : nullptr);
          });
    }
    writer_.hold(fileName_, refused);
    writer_.append(headerText);
    return Status::ok();
  }
  const BufferedWriter::OpenResult opened = writer_.openFile(fileName_, refused);
  if (opened != BufferedWriter::OpenResult::Opened) {
    return fileFailure(fileName_, opened, writer_.error());
  }
  if (mode_ == OutputMode::OneFilePending) mode_ = OutputMode::OneFileOpen;
  writer_.append(headerText);
  return Status::ok();
}

Status OutputTarget::poolFailure() {
  std::optional<WriterPool::Failure> failure = pool_->finish();
  // A pool that refuses files has a failure; EIO stands in should it not.
  return failure ? fileFailure(*failure) : cannotWriteError(fileName_, EIO);
}

Status OutputTarget::writeStatus() {
  if (!writer_.failed()) return Status::ok();
  if (mode_ == OutputMode::StandardOutput) return cannotWriteStandardOutputError(writer_.error());
  // The files on the writer threads belong to earlier scans.
  if (pool_) {
    if (std::optional<WriterPool::Failure> failure = pool_->finish()) {
      return fileFailure(*failure);
    }
  }
  return fileFailure(fileName_, writer_.deferredOpen(), writer_.error());
}

Status OutputTarget::handOverHeldScan() {
  std::unique_ptr<char[]> buffer = pool_->takeBuffer();
  size_t size;
  writer_.takeHeld(&buffer, &size);
  if (!pool_->submit(fileName_, std::move(buffer), size)) return poolFailure();
  return Status::ok();
}

Status OutputTarget::endScanOutput() {
  if (writer_.holding()) return handOverHeldScan();
  if (mode_ == OutputMode::PerScanFiles) (void)writer_.close();
  // A reader of standard output (gnuplot, a pipe) waiting on a live input
  // gets each scan whole.
  if (mode_ == OutputMode::StandardOutput && flushEachScan_) (void)writer_.flush();
  return writeStatus();
}

Status OutputTarget::finishRun() {
  if (mode_ == OutputMode::OneFileOpen) (void)writer_.close();
  if (mode_ == OutputMode::StandardOutput) (void)writer_.flush();
  if (pool_) {
    if (std::optional<WriterPool::Failure> failure = pool_->finish()) {
      return fileFailure(*failure);
    }
  }
  return writeStatus();
}

void OutputTarget::abandon() {
  if (mode_ == OutputMode::StandardOutput) {
    (void)writer_.flush();
  } else if (writer_.isOpen() || writer_.holding()) {
    (void)writer_.close();
  }
  if (pool_) (void)pool_->finish();
}
