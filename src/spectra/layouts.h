#pragma once

// SpectrumWriter: writes a point together with its spectrum in the layout the
// options choose (channels as columns after the data, one row per channel,
// or an "@A" line), reduced as asked (region of interest, every n-th channel,
// moving average, integration over channel ranges), and makes the column
// titles that go with it.

#include <string>

#include "io/output_file.h"
#include "spectra/reduction.h"
#include "spectra/spectrum_options.h"

class SpectrumWriter {
 public:
  // `options` must outlive this object.
  explicit SpectrumWriter(const SpectrumOptions& options) : options_(options) {}
  SpectrumWriter(const SpectrumWriter&) = delete;
  SpectrumWriter& operator=(const SpectrumWriter&) = delete;

  // Appends the titles of the spectrum columns to a rewritten "#L" line;
  // nothing while spectra are off.
  void appendSpectrumTitles(std::string* labelLine) const;

  // Writes the point: its data part `pointLine` (the integration columns are
  // appended to it), the channels of `spectrumText` (which may be changed in
  // place), and the final line feed.
  void writePointWithSpectrum(std::string* pointLine, std::string* spectrumText,
                              BufferedWriter* out);

 private:
  const SpectrumOptions& options_;
  ChannelValues values_;  // the parsed channels of the current point
};
