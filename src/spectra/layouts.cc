#include "spectra/layouts.h"

// Placeholder until the spectrum subsystem lands.
struct SpectrumWriter::State {};

SpectrumWriter::SpectrumWriter(const RunSettings& settings) : settings_(settings) {}
SpectrumWriter::~SpectrumWriter() = default;
void SpectrumWriter::appendSpectrumTitles(std::string*) const {}
void SpectrumWriter::writePointWithSpectrum(std::string* pointLine, std::string* spectrumText,
                                            BufferedWriter* out) {
  out->append(*pointLine);
  out->append('\t');
  out->append(*spectrumText);
  out->append('\n');
}
