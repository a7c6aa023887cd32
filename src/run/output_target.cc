#include "run/output_target.h"

#include <sys/stat.h>
#include <unistd.h>


#include "run/messages.h"
#include "text/decimal.h"

std::string composeOutputName(const RunSettings& s, int number) {
  std::string name = s.outputName;
  if (s.omitScanNumber) {
    if (s.outputExtension) name += *s.outputExtension;
    return name;
  }
  appendDecimal(&name, number, s.numberDigits);
  if (s.outputExtension) {
    name += '.';
    name += *s.outputExtension;
  }
  return name;
}

OutputTarget::OutputTarget(const RunSettings& settings, BufferedWriter* messages)
    : settings_(settings),
      messages_(*messages),
      mode_(settings.oneFile ? OutputMode::OneFilePending : OutputMode::PerScanFiles) {}

void OutputTarget::setInputIdentity(unsigned long long device, unsigned long long inode) {
  haveInputIdentity_ = true;
  input_ = BufferedWriter::FileIdentity{device, inode};
}

Status OutputTarget::useStandardOutput() {
  struct stat st;
  if (haveInputIdentity_ && fstat(STDOUT_FILENO, &st) == 0 && S_ISREG(st.st_mode) &&
      st.st_dev == input_.device && st.st_ino == input_.inode) {
    return Status::error("\nERROR: Standard output is the input file.\n");
  }
  mode_ = OutputMode::StandardOutput;
  writer_.attach(STDOUT_FILENO, "\nERROR: Cannot write to standard output.\n");
  return Status::ok();
}

Status OutputTarget::openScanOutput(int fileScanNumber, int* currentScanNumber,
                                    std::string_view headerText) {
  if (mode_ == OutputMode::StandardOutput) return Status::ok();
  if (mode_ == OutputMode::OneFileOpen) {
    if (!settings_.quiet) writeAppendProgress(fileName_, *currentScanNumber, &messages_);
    return Status::ok();
  }

  if (settings_.reindex) {
    *currentScanNumber = nextIndex_++;
  } else if (*currentScanNumber <= highestScanSeen_ && reportedHighest_ < highestScanSeen_) {
    writeNumberingError(*currentScanNumber, highestScanSeen_, &messages_);
    reportedHighest_ = highestScanSeen_;
  }
  fileName_ = composeOutputName(settings_, *currentScanNumber);
  if (!settings_.quiet) writeOpenProgress(fileScanNumber, fileName_, &messages_);
  Status opened = writer_.openFile(fileName_, haveInputIdentity_ ? &input_ : nullptr);
  if (!opened.isOk()) return opened;
  if (mode_ == OutputMode::OneFilePending) mode_ = OutputMode::OneFileOpen;
  writer_.append(headerText);
  return Status::ok();
}

Status OutputTarget::endScanOutput() {
  if (mode_ == OutputMode::PerScanFiles) return writer_.close();
  return writer_.status();
}

Status OutputTarget::finishRun() {
  if (mode_ == OutputMode::OneFileOpen) return writer_.close();
  if (mode_ == OutputMode::StandardOutput) return writer_.flush();
  return Status::ok();
}

void OutputTarget::abandon() {
  if (mode_ == OutputMode::StandardOutput) {
    (void)writer_.flush();
  } else if (writer_.isOpen()) {
    (void)writer_.close();
  }
}
