/*
 * Walks the spectrum blocks around a scan's data lines and settles, block by block, whether to
 * take, hand on or pass over each one. resetScanSpectra() opens a scan, and noteCommentLine() must
 * see the header lines before the blocks are read, because takesBlock() compares block positions
 * with the position found there. A point then goes through readPointSpectrum(), or through
 * collectPendingBlocks() and later takePendingSpectrum(), which share pendingBlocks_ and
 * pendingTaken_. Results pass through noteBlockRead(), and finishScan() needs that record before
 * the next reset clears it.
 */
#include "spectra/spectrum_reader.h"

#include "format/line_rules.h"
#include "spectra/spectrum_blocks.h"

namespace {

// selectedBlock values besides a block position k >= 0.
constexpr int kFirstBlock = -1;  // no device selected: the first block
// Negative, so it equals no block position and takesBlock() refuses each block while it stands.
constexpr int kNoBlock = -2;     // the selected device is not announced yet

}  // namespace

SpectrumReader::SpectrumReader(const SpectrumOptions& options)
    : options_(options),
      inPlace_(options.writesEveryBlockInPlace()),
      allBlocks_(options.takesEveryBlock()) {
  // Gives selectedBlock_ its first value; the member has no initializer of its own.
  resetScanSpectra();
}

void SpectrumReader::resetScanSpectra() {
  selectedBlock_ = options_.choosesDevice() ? kNoBlock : kFirstBlock;
  deviceLineCount_ = 0;
  lineNames_.clear();
  spectrumFirst_ = false;
  pendingBlocks_ = 0;
  pendingTaken_ = false;
  devices_.clear();
  blocksThisScan_ = false;
}

void SpectrumReader::noteCommentLine(std::string_view line) {
  if (line.size() < 3 || line[1] != '@') return;
  // Spectrum lines are consumed with spectra off too: their names count always.
  lineNames_.noteHeaderLine(line);
  // A chosen device needs the announcements to find its position; taking all blocks needs their
  // numbers for the names made in blockSlot().
  if (!options_.writeSpectra || !(options_.choosesDevice() || allBlocks_)) return;
  int device;
  if (!deviceAnnouncement(line, &device)) return;
  devices_.push_back(device);
  // The position is the count of announcements before this one, not the device number: device 7
  // announced third gives 2. A repeated number overwrites the position, so the last one wins.
  if (device == options_.mcaDevice) selectedBlock_ = deviceLineCount_;
  ++deviceLineCount_;
}

bool SpectrumReader::takesBlock(int position, bool found) const {
  if (!options_.writeSpectra) return false;
  if (inPlace_ || allBlocks_) return true;
  // `found` matters only here: a chosen device matches a single position, but without one each
  // further block would be taken too.
  if (selectedBlock_ == kFirstBlock) return !found;
  return position == selectedBlock_;
}

BlockResult SpectrumReader::writeSpecFileBlockInPlace(InputStream* input, int* next) {
  std::string_view line;
  if (input->peekLine(&line)) {
    // Copied before the block is read, since reading on may move the buffer that `line` views.
    prefix_.assign(line.substr(0, lineNames_.blockPrefix(withoutFinalCr(line))));
  }
  BlockResult result = readSpecFileBlock(input, lineNames_, true, &text_, next);
  if (result == BlockResult::BlockRead) {
    inPlaceWriter_(prefix_, &text_);
    text_.clear();
  }
  return result;
}

// Position 0 starts a new point and empties both lists. The slots themselves stay for reuse, and
// they sit behind unique_ptr so that the pointers in taken_.texts survive growth of moreTexts_. A
// caller whose block is then not read must pop both lists.
SpectrumText* SpectrumReader::blockSlot(int position, std::string_view prefix) {
  const size_t k = static_cast<size_t>(position);
  if (k == 0) {
    taken_.texts.clear();
    taken_.names.clear();
  }
  while (moreTexts_.size() < k) moreTexts_.push_back(std::make_unique<SpectrumText>());
  SpectrumText* slot = k == 0 ? &text_ : moreTexts_[k - 1].get();
  std::string name;
  if (prefix.size() > 1 && prefix != "@A") {
    name.assign(prefix.substr(1));
  } else {
    name = "MCA";
    // An "@A" block has no name of its own: with devices 0 and 5 announced, the second becomes
    // "MCA5" and a third, beyond the announcements, "MCA2".
    name += std::to_string(k < devices_.size() ? devices_[k] : position);
  }
  taken_.texts.push_back(slot);
  taken_.names.push_back(std::move(name));
  return slot;
}

BlockResult SpectrumReader::takeSpecFileBlock(InputStream* input, int position, int* next) {
  std::string_view line;
  std::string_view prefix = "@A";
  if (input->peekLine(&line)) {
    prefix_.assign(line.substr(0, lineNames_.blockPrefix(withoutFinalCr(line))));
    prefix = prefix_;
  }
  SpectrumText* slot = blockSlot(position, prefix);
  BlockResult result = readSpecFileBlock(input, lineNames_, true, slot, next);
  if (result == BlockResult::BlockRead) {
    // The next block is read into the next slot: this one must survive it.
    slot->keep();
  } else {
    // blockSlot() entered the slot before the outcome was known; without this the point would list
    // a block that was not read.
    taken_.texts.pop_back();
    taken_.names.pop_back();
  }
  return result;
}

BlockResult SpectrumReader::readSeparateFileBlock(int position, int scanNumber, int pointNumber,
                                                  bool take, BufferedWriter* messages) {
  SpectrumText* into = allBlocks_ ? blockSlot(position, "@A") : &text_;
  // Points count from 1 and file numbers from 0, so a scan's first data line asks for file 0. The
  // prefix must be set, as both callers of readBlock() check beforehand.
  const BlockResult result = separateFile_.readBlock(*options_.mcaFilePrefix, scanNumber,
                                                     pointNumber - 1, take, into, messages);
  if (allBlocks_ && result != BlockResult::BlockRead) {
    taken_.texts.pop_back();
    taken_.names.pop_back();
  }
  if (inPlace_ && result == BlockResult::BlockRead) {
    inPlaceWriter_("@A", &text_);
    text_.clear();
  }
  return result;
}

bool SpectrumReader::readPointSpectrum(InputStream* input, int scanNumber, int pointNumber,
                                       BufferedWriter* messages) {
  text_.clear();
  int position = 0;
  bool found = false;
  int next = input->peekChar();
  for (;;) {
    const bool take = takesBlock(position, found);
    const bool fromFile = next != '@';
    BlockResult result = BlockResult::NoBlock;
    if (!fromFile && inPlace_) {
      result = writeSpecFileBlockInPlace(input, &next);
    } else if (!fromFile && allBlocks_) {
      result = takeSpecFileBlock(input, position, &next);
    } else if (!fromFile) {
      // A taken block may view the input buffer: reading on may move it.
      text_.keep();
      result = readSpecFileBlock(input, lineNames_, take, &text_, &next);
    } else if (options_.mcaFilePrefix) {
      // Without -PM the result stays NoBlock, which ends the loop below.
      result = readSeparateFileBlock(position, scanNumber, pointNumber, take, messages);
    }
    noteBlockRead(result);
    if (result == BlockResult::NoBlock) return found;
    if (take && !inPlace_) found = true;
    ++position;
    // The file is a point's last block; going round again would consult it once more.
    if (fromFile) return found;
  }
}

bool SpectrumReader::collectPendingBlocks(InputStream* input) {
  // Zero means a new point. Later calls for the same point, after a comment line for instance,
  // keep the text and go on counting positions.
  if (pendingBlocks_ == 0) text_.clear();
  bool takenNow = false;
  int next = input->peekChar();
  while (next == '@') {
    const bool take = takesBlock(pendingBlocks_, pendingTaken_);
    BlockResult result = inPlace_     ? writeSpecFileBlockInPlace(input, &next)
                         : allBlocks_ ? takeSpecFileBlock(input, pendingBlocks_, &next)
                                      : readSpecFileBlock(input, lineNames_, take, &text_, &next);
    noteBlockRead(result);
    if (result == BlockResult::NoBlock) break;
    spectrumFirst_ = true;
    if (take && !inPlace_) {
      // The pending spectrum waits for its data line, past more reading.
      text_.keep();
      pendingTaken_ = takenNow = true;
    }
    ++pendingBlocks_;
  }
  return takenNow;
}

bool SpectrumReader::takePendingSpectrum(int scanNumber, int pointNumber,
                                         BufferedWriter* messages) {
  bool found = pendingTaken_;
  if (!found) text_.clear();
  if (options_.mcaFilePrefix) {
    // The file takes the next position: after two pending blocks, 0 and 1, it is block 2.
    const bool take = takesBlock(pendingBlocks_, found);
    SpectrumText* into = allBlocks_ ? blockSlot(pendingBlocks_, "@A") : &text_;
    BlockResult result = separateFile_.readBlock(*options_.mcaFilePrefix, scanNumber,
                                                 pointNumber - 1, take, into, messages);
    if (allBlocks_ && result != BlockResult::BlockRead) {
      taken_.texts.pop_back();
      taken_.names.pop_back();
    }
    noteBlockRead(result);
    if (inPlace_ && result == BlockResult::BlockRead) {
      inPlaceWriter_("@A", &text_);
      text_.clear();
    } else if (result != BlockResult::NoBlock && take) {
      found = true;
    }
  }
  // Only the counters are reset. The text stays for the caller, who must use it before
  // collectPendingBlocks() runs again and clears it.
  pendingBlocks_ = 0;
  pendingTaken_ = false;
  return found;
}

void SpectrumReader::finishScan(bool pendingWritten, int scanNumber, BufferedWriter* messages) {
  if (pendingTaken_ && !pendingWritten) {
    // When all blocks are taken, each held slot counts: three held blocks add 3.
    blocksNotWritten_ += allBlocks_ ? static_cast<long long>(taken_.texts.size()) : 1;
  }
  pendingTaken_ = false;
  pendingBlocks_ = 0;
  if (!options_.writeSpectra || !options_.choosesDevice() || !blocksThisScan_ ||
      selectedBlock_ != kNoBlock) {
    return;
  }
  // Asked last, so that only scans that really lack the device use up the notes allowed in a run.
  if (!notes_.take()) return;
  messages->append(" <no -PMCADEV device ");
  messages->appendInt(options_.mcaDevice);
  messages->append(" in scan ");
  messages->appendInt(scanNumber);
  if (devices_.empty()) {
    messages->append("; it announces no device>");
  } else {
    messages->append("; its devices: ");
    for (size_t i = 0; i < devices_.size(); ++i) {
      if (i > 0) messages->append(", ");
      messages->appendInt(devices_[i]);
    }
    messages->append('>');
  }
}

bool SpectrumReader::finishRun(BufferedWriter* messages) {
  notes_.writeHidden(" more scan lacked the -PMCADEV device",
                     " more scans lacked the -PMCADEV device", messages);
  return notes_.anyShown();
}

void appendBlocksNotWrittenNote(long long count, bool spectraOn, BufferedWriter* out) {
  if (count <= 0) return;
  out->append('(');
  out->appendInt(count);
  out->append(count == 1 ? " spectrum block was not written" : " spectrum blocks were not written");
  if (!spectraOn) {
    out->append(count == 1 ? "; -Py, -P@A or another -P option writes it)\n"
                           : "; -Py, -P@A or another -P option writes them)\n");
  } else {
    out->append(
        ": each point gets one device's block, and blocks after a scan's last data line go with no "
        "point; -P@A "
        "-PMCADEV all writes every block)\n");
  }
}
