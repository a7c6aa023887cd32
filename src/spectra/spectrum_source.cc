#include "spectra/spectrum_source.h"

#include "spectra/spectrum_blocks.h"
#include "text/chars.h"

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
}

void SpectrumReader::noteDeviceLine(std::string_view line) {
  if (!options_.writeSpectra || !options_.choosesDevice()) return;
  if (line.size() < 10 || line.substr(1, 8) != "@MCADEV ") return;
  // One or two digits after the blank; the first is taken as it stands.
  int digits;
  int device = oneOrTwoDigits(line.substr(9), &digits);
  if (device == options_.mcaDevice) selectedBlock_ = deviceLineCount_;
  ++deviceLineCount_;
}

bool SpectrumReader::readPointSpectrum(InputStream* input, int scanNumber, int pointNumber,
                                       BufferedWriter* messages) {
  text_.clear();
  bool take = options_.writeSpectra && !options_.choosesDevice();
  int position = -1;
  bool found = false;
  for (;;) {
    if (selectedBlock_ >= 0) take = options_.writeSpectra && position + 1 == selectedBlock_;
    bool fromFile = input->peekChar() != '@';
    BlockResult result = BlockResult::NoBlock;
    if (!fromFile) {
      result = readSpecFileBlock(input, take, &text_);
    } else if (options_.mcaFilePrefix) {
      result = separateFile_.readBlock(*options_.mcaFilePrefix, scanNumber, pointNumber - 1, take,
                                       &text_, messages);
    }
    if (result != BlockResult::NoBlock) {
      if (take) {
        take = false;
        found = true;
      }
      ++position;
    }
    if (result == BlockResult::NoBlock || fromFile) return found;
  }
}
