#include "run/output_target.h"

#include <sys/stat.h>
#include <unistd.h>

#include "run/messages.h"
#include "text/decimal.h"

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

  if (!options_.reindex && *currentScanNumber <= highestScanSeen_ &&
      reportedHighest_ < highestScanSeen_) {
    writeNumberingError(*currentScanNumber, highestScanSeen_, &messages_);
    reportedHighest_ = highestScanSeen_;
  }
  int occurrence =
      mode_ == OutputMode::PerScanFiles ? namesWritten_.add(*currentScanNumber) : 1;
  fileName_ = composeOutputName(options_, *currentScanNumber, occurrence);
  if (!quiet_) writeOpenProgress(fileScanNumber, fileName_, &messages_);
  switch (writer_.openFile(fileName_, haveInputIdentity_ ? &input_ : nullptr)) {
    case BufferedWriter::OpenResult::Opened: break;
    case BufferedWriter::OpenResult::Failed: return cannotOpenError(fileName_, writer_.error());
    case BufferedWriter::OpenResult::Refused: return outputIsInputError(fileName_);
  }
  if (mode_ == OutputMode::OneFilePending) mode_ = OutputMode::OneFileOpen;
  writer_.append(headerText);
  return Status::ok();
}

Status OutputTarget::writeStatus() const {
  if (!writer_.failed()) return Status::ok();
  if (mode_ == OutputMode::StandardOutput) return cannotWriteStandardOutputError(writer_.error());
  return cannotWriteError(fileName_, writer_.error());
}

Status OutputTarget::endScanOutput() {
  if (mode_ == OutputMode::PerScanFiles) (void)writer_.close();
  // A reader of standard output (gnuplot, a pipe) gets each scan whole.
  if (mode_ == OutputMode::StandardOutput) (void)writer_.flush();
  return writeStatus();
}

Status OutputTarget::finishRun() {
  if (mode_ == OutputMode::OneFileOpen) (void)writer_.close();
  if (mode_ == OutputMode::StandardOutput) (void)writer_.flush();
  return writeStatus();
}

void OutputTarget::abandon() {
  if (mode_ == OutputMode::StandardOutput) {
    (void)writer_.flush();
  } else if (writer_.isOpen()) {
    (void)writer_.close();
  }
}
