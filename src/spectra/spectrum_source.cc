/*
 * Picks the spectrum of one scan point by block position. Blocks after the point's line go through
 * readPointSpectrum(); blocks that come before it are gathered by collectPendingBlocks() and
 * handed over by takePendingSpectrum(). Both ways ask takesBlock() about each position and leave
 * the result in text_. resetScanSpectra() has to run at the start of each scan, or the device
 * position and pending blocks of the last one would carry over.
 */
#include "spectra/spectrum_source.h"

#include "format/line_rules.h"
#include "spectra/spectrum_blocks.h"

namespace {

// selectedBlock values besides a block position k >= 0.
constexpr int kFirstBlock = -1;  // no device selected: the first block
constexpr int kNoBlock = -2;     // the selected device is not announced yet

}  // namespace

SpectrumReader::SpectrumReader(const SpectrumOptions& options) : options_(options) {
  resetScanSpectra();
}

void SpectrumReader::resetScanSpectra() {
  selectedBlock_ = options_.choosesDevice() ? kNoBlock : kFirstBlock;
  deviceLineCount_ = 0;
  lineNames_.clear();
  spectrumFirst_ = false;
  pendingBlocks_ = 0;
  pendingTaken_ = false;
}

void SpectrumReader::noteCommentLine(std::string_view line) {
  if (line.size() < 3 || line[1] != '@') return;
  // Spectrum lines are consumed with spectra off too: their names count always.
  lineNames_.noteHeaderLine(line);
  if (!options_.writeSpectra || !options_.choosesDevice()) return;
  int device;
  if (!deviceAnnouncement(line, &device)) return;
  // The position is the number of announcements before this one: after devices 0 and 1, mcaDevice
  // 1 selects block 1. A repeated announcement overwrites the earlier choice.
  if (device == options_.mcaDevice) selectedBlock_ = deviceLineCount_;
  ++deviceLineCount_;
}

bool SpectrumReader::takesBlock(int position, bool found) const {
  if (!options_.writeSpectra) return false;
  if (selectedBlock_ == kFirstBlock) return !found;
  // Positions start at 0, so kNoBlock never matches and needs no case of its own.
  return position == selectedBlock_;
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
    if (!fromFile) {
      // A taken block may view the input buffer: reading on may move it.
      text_.keep();
      result = readSpecFileBlock(input, lineNames_, take, &text_, &next);
    } else if (options_.mcaFilePrefix) {
      result = separateFile_.readBlock(*options_.mcaFilePrefix, scanNumber, pointNumber - 1, take,
                                       &text_, messages);
    }
    if (result == BlockResult::NoBlock) return found;
    if (take) found = true;
    ++position;
    // The separate file comes last and counts as one block. Another round would read it again,
    // since next is still not '@'.
    if (fromFile) return found;
  }
}

bool SpectrumReader::collectPendingBlocks(InputStream* input) {
  // Blocks may arrive over several calls. Emptying the text only before the first keeps a spectrum
  // that an earlier call took.
  if (pendingBlocks_ == 0) text_.clear();
  bool takenNow = false;
  int next = input->peekChar();
  while (next == '@') {
    const bool take = takesBlock(pendingBlocks_, pendingTaken_);
    BlockResult result = readSpecFileBlock(input, lineNames_, take, &text_, &next);
    if (result == BlockResult::NoBlock) break;
    spectrumFirst_ = true;
    if (take) {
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
    // The file's position follows the pending blocks: after two of them it is 2.
    const bool take = takesBlock(pendingBlocks_, found);
    BlockResult result = separateFile_.readBlock(*options_.mcaFilePrefix, scanNumber,
                                                 pointNumber - 1, take, &text_, messages);
    if (result != BlockResult::NoBlock && take) found = true;
  }
  pendingBlocks_ = 0;
  pendingTaken_ = false;
  return found;
}
