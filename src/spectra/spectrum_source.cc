#include "spectra/spectrum_source.h"

#include "spectra/separate_file.h"
#include "spectra/spectrum_blocks.h"

namespace {

// selectedBlock values besides a block position k >= 0.
constexpr int kFirstBlock = -1;  // no device selected: the first block
constexpr int kNoBlock = -2;     // the selected device is not announced yet

}  // namespace

struct SpectrumReader::State {
  std::string text;
  int selectedBlock = kFirstBlock;
  int deviceLineCount = 0;
  SeparateFileSource separateFile;
};

SpectrumReader::SpectrumReader(const RunSettings& settings)
    : settings_(settings), state_(std::make_unique<State>()) {
  resetScanSpectra();
}

SpectrumReader::~SpectrumReader() = default;

void SpectrumReader::resetScanSpectra() {
  state_->selectedBlock = settings_.mcaDevice == -1 ? kFirstBlock : kNoBlock;
  state_->deviceLineCount = 0;
}

void SpectrumReader::noteDeviceLine(std::string_view line) {
  if (!settings_.writeSpectra || settings_.mcaDevice < 0) return;
  if (line.size() < 10 || line.substr(1, 8) != "@MCADEV ") return;
  // One or two digits after the blank; the first is taken as it stands.
  int device = static_cast<unsigned char>(line[9]) - '0';
  if (line.size() > 10 && line[10] >= '0' && line[10] <= '9') {
    device = 10 * device + (line[10] - '0');
  }
  if (device == settings_.mcaDevice) state_->selectedBlock = state_->deviceLineCount;
  ++state_->deviceLineCount;
}

bool SpectrumReader::readPointSpectrum(InputStream* input, int scanNumber, int pointNumber,
                                       BufferedWriter* messages) {
  State& s = *state_;
  s.text.clear();
  bool take = settings_.writeSpectra && settings_.mcaDevice == -1;
  int position = -1;
  bool found = false;
  for (;;) {
    if (s.selectedBlock >= 0) take = settings_.writeSpectra && position + 1 == s.selectedBlock;
    bool fromFile = input->peekChar() != '@';
    BlockResult result = BlockResult::NoBlock;
    if (!fromFile) {
      result = readSpecFileBlock(input, take, &s.text);
    } else if (settings_.mcaFilePrefix) {
      result = s.separateFile.readBlock(*settings_.mcaFilePrefix, scanNumber, pointNumber - 1,
                                        take, &s.text, messages);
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

std::string& SpectrumReader::text() { return state_->text; }
