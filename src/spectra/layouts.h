#pragma once

// SpectrumWriter: writes a point together with its spectrum in the layout the
// settings choose (channels as columns after the data, one row per channel,
// or an "@A" line), reduced as asked (region of interest, every n-th channel,
// moving average, integration over channel ranges), and makes the column
// titles that go with it.

#include <memory>
#include <string>

#include "io/output_file.h"
#include "run/run_settings.h"

class SpectrumWriter {
 public:
  // `settings` must outlive this object.
  explicit SpectrumWriter(const RunSettings& settings);
  ~SpectrumWriter();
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
  struct State;
  const RunSettings& settings_;
  std::unique_ptr<State> state_;
};
