#include "run/driver.h"

#include <sys/stat.h>
#include <unistd.h>

#include <limits>
#include <optional>

#include "io/file_descriptor.h"
#include "run/last_scan.h"
#include "run/list_sink.h"
#include "run/messages.h"
#include "run/spec_text_sink.h"
#include "run/table_sink.h"

namespace {

std::unique_ptr<ScanSink> makeSink(const RunSettings& settings, const FileHeaders& headers,
                                   OutputTarget* target, BufferedWriter* messages) {
  if (settings.listScans) return std::make_unique<ListSink>(target, messages);
  if (settings.text.table != TableFormat::None) {
    return std::make_unique<TableSink>(settings, headers, target, messages);
  }
  return std::make_unique<SpecTextSink>(settings, headers, target, messages);
}

}  // namespace

Driver::Driver(const RunSettings& settings, BufferedWriter* messages)
    : settings_(settings),
      messages_(*messages),
      target_(settings.output, settings.quiet, messages),
      search_(&input_, settings.selection, settings.text.copyHeader ? &headers_ : nullptr),
      body_(&input_, settings.spectra, messages),
      sink_(makeSink(settings, headers_, &target_, messages)) {
  search_.setMotorRowHandler([this](const MotorRow& row) { sink_->motorRow(row); });
}

Status Driver::run() {
  if (!settings_.quiet) {
    writeStatusLine(settings_.inputName, settings_.selection, &messages_);
    (void)messages_.flush();
  }
  if (Status opened = openInput(); !opened.isOk()) return opened;
  if (settings_.selection.lastScanOnly) prepareLastScanOnly();

  Status result = searchAndExtract();
  // --last on an input read once: the scan held at the end is the one written.
  if (target_.holdsScan()) search_.noteScanWritten();
  if (result.isOk()) result = readFailure();
  if (!result.isOk()) {
    target_.abandon();
    return result;
  }
  Status finished = target_.finishRun();
  if (!finished.isOk()) return finished;
  writeClosingMessages();
  return Status::ok();
}

Status Driver::openInput() {
  // Live pipes: before a read that would wait, what is written goes out.
  input_.setFlushHook({[this] { return target_.stream()->buffered() + messages_.buffered() > 0; },
                       [this] {
                         (void)target_.stream()->flush();
                         (void)messages_.flush();
                       }});
  if (settings_.listScans) input_.countLines();
  if (settings_.inputName == "-") {
    input_.openDescriptor(STDIN_FILENO);
  } else if (int error = input_.open(settings_.inputName); error != 0) {
    return cannotOpenError(settings_.inputName, error);
  }
  unsigned long long device, inode;
  if (input_.identity(&device, &inode)) target_.setInputIdentity(device, inode);
  if (settings_.spectra.mcaFilePrefix)
    target_.protectSpectrumFiles(*settings_.spectra.mcaFilePrefix);
  // Only a live input has a reader waiting for each scan; the flush hook
  // covers the waits inside a scan.
  target_.setFlushEachScan(!input_.readsRegularFile());
  return Status::ok();
}

void Driver::prepareLastScanOnly() {
  if (!input_.readsRegularFile() || input_.compression() != Compression::None) {
    // Read once: every scan is held, the next one drops it, and the one
    // held when the input ends is written.
    target_.holdEachScan();
    return;
  }
  // The input's own descriptor: lastScanLineOffset() reads with pread(2),
  // which leaves the stream's position where it is.
  std::optional<long long> last;
  struct stat st;
  if (fstat(input_.descriptor(), &st) == 0) {
    last = lastScanLineOffset(input_.descriptor(), st.st_size);
  }
  // Without a line that starts a scan, nothing is selected.
  search_.selectNothingBefore(last ? *last : std::numeric_limits<long long>::max());
}

Status Driver::readFailure() const {
  if (input_.readFailed()) return cannotReadError(settings_.inputName, input_.readFailure());
  if (const SeparateFileSource& files = body_.separateFile(); !files.failedFile().empty()) {
    return cannotReadError(files.failedFile(), files.failure());
  }
  return Status::ok();
}

void Driver::writeClosingMessages() {
  if (headers_.laterHeaderCut()) {
    writeHeaderCutNote(settings_.inputName, /*later=*/true, &messages_);
    if (settings_.quiet) messages_.append('\n');
  }
  // The held-back notes; in quiet mode no closing message ends their line.
  const bool spectrumNoteOpen = body_.finishRun();
  const bool sinkNoteOpen = sink_->finishRun();
  if ((spectrumNoteOpen || sinkNoteOpen) && settings_.quiet) messages_.append('\n');
  RunTally tally = search_.tally();
  // Held scans that were dropped wrote nothing: only the one written counts.
  if (!settings_.listScans) {
    tally.spectrumBlocksNotWritten = body_.spectrumBlocksNotWritten() - blocksNotWrittenBefore_;
  }
  tally.spectraOn = settings_.spectra.writeSpectra;
  if (tally.scansWritten == 0) {
    writeNothingExtracted(settings_.inputName, settings_.selection, tally, &messages_);
  } else {
    writeRunEnd(settings_.inputName, settings_.selection, settings_.quiet, tally, &messages_);
  }
}

Status Driver::searchAndExtract() {
  if (settings_.text.copyHeader && search_.readFirstHeader()) {
    writeHeaderCutNote(settings_.inputName, /*later=*/false, &messages_);
    if (settings_.quiet) messages_.append('\n');
  }
  Status s = sink_->beginRun();
  if (!s.isOk()) return s;
  s = extractScans();
  if (!s.isOk()) return s;
  // After an early stop that left nothing written, a regular input is
  // searched on only to say why nothing came.
  const RunTally& tally = search_.tally();
  if (tally.stoppedAt && tally.scansWritten == 0 && input_.readsRegularFile()) {
    search_.lookPastStop();
    return extractScans();
  }
  return Status::ok();
}

Status Driver::extractScans() {
  ScanFound scan;
  ScanSearch::Result found;
  while ((found = search_.next(&scan)) == ScanSearch::Result::Scan) {
    target_.noteScanFound(scan.number, scan.occurrence);
    if (!scan.selected) {
      dropHeldScan();
      continue;
    }
    Status s = sink_->beginScan(scan);
    if (!s.isOk()) return s;
    if (target_.holdsEachScan()) {
      blocksNotWrittenBefore_ = body_.spectrumBlocksNotWritten();
    } else {
      search_.noteScanWritten();
    }
    // Separate spectrum files (-PM) are named by the number in the input,
    // not the one -i writes.
    s = body_.read(scan.number, sink_.get());
    if (!s.isOk()) return s;
    s = sink_->endScan();
    if (!s.isOk()) return s;
  }
  // The early stop: a scan follows.
  if (found == ScanSearch::Result::Stop) dropHeldScan();
  return Status::ok();
}

void Driver::dropHeldScan() {
  if (!target_.holdsScan()) return;
  target_.dropHeldScan();
  blocksNotWrittenBefore_ = body_.spectrumBlocksNotWritten();
}
