#pragma once

// SpectrumWriter: writes a point together with its spectrum in the layout the
// options choose (channels as columns after the data, one row per channel,
// or an "@A" line), reduced as asked (region of interest, every n-th channel,
// moving average, integration over channel ranges), and makes the column
// titles that go with it.

#include <cstdint>
#include <string>
#include <vector>

#include "io/buffered_writer.h"
#include "spectra/channel_values.h"
#include "spectra/device_lines.h"
#include "spectra/layout_walks.h"
#include "spectra/reduction.h"
#include "spectra/spectrum_options.h"
#include "spectra/spectrum_text.h"

// The channels that the column layout writes of a table's first row, by
// device: one unnamed entry for the single device of a point, one per block
// under -PMCADEV all (SpectrumBlocks::names).
struct TableChannels {
  std::vector<std::string> devices;  // empty, or one name per entry of channels
  std::vector<WrittenChannels> channels;
};

class SpectrumWriter {
 public:
  // `options` must outlive this object.
  explicit SpectrumWriter(const SpectrumOptions& options)
      : options_(options), plan_(planReduction(options)), deviceLines_(options) {}
  SpectrumWriter(const SpectrumWriter&) = delete;
  SpectrumWriter& operator=(const SpectrumWriter&) = delete;

  // Start of a selected scan's body.
  void beginScan() { deviceLines_.beginScan(); }

  // Whether the "#@" lines of the scan header are the writer's (the "@A"
  // layout, spectra on): they are then written as rewriteDeviceLine() says,
  // whatever the -c letters say.
  bool writesDeviceLines() const {
    return options_.writeSpectra && options_.layout == SpectrumLayout::AtLines;
  }

  // A "#@" line (DeviceLines::isDeviceLine()) under writesDeviceLines():
  // false when it is left out, else true with *out the line as written
  // (see DeviceLines::rewrite()).
  bool rewriteDeviceLine(std::string_view line, std::string* out) {
    return deviceLines_.rewrite(line, out);
  }

  // Appends the titles of the spectrum columns to a rewritten "#L" line;
  // nothing while spectra are off.
  void appendSpectrumTitles(std::string* labelLine) const;

  // Tables (--csv, --tsv): the titles of the integration columns and, in the
  // row layout, of the channel and value columns; nothing while spectra are
  // off. The channel values of the column layout are titled by the channel
  // they hold (tableChannels(), appendChannelTitles()).
  void appendTableTitles(std::vector<std::string>* titles) const;

  // Tables: the channels that the column layout writes of `spectrum`, or of
  // each of `blocks` when not null (count 0 in the other layouts, with
  // spectra off, or when none is written).
  TableChannels tableChannels(SpectrumText* spectrum, const SpectrumBlocks* blocks) const;

  // Appends, for each channel c of `channels`, `delimiter` and the title
  // "MCA<c>" (c counted from 1 as -Pr counts), without making a string per
  // title: a spectrum of millions of channels costs no memory here. Of named
  // devices (-PMCADEV all), each device in turn: its integration columns
  // "MCA0_1:100" (whose titles appendTableTitles() then leaves out), then
  // its channels "MCA0_701", the device's name, '_' and the channel, which
  // numpy.genfromtxt keeps as they are. With `first`, no delimiter goes
  // before the first title.
  void appendChannelTitles(const TableChannels& channels, char delimiter, bool first,
                           BufferedWriter* out) const;

  // Writes the point: its data part `pointLine` (the integration columns are
  // appended to it), the channels of `spectrum`, and the final line feed.
  // With `blocks` (-PMCADEV all, SpectrumReader::blocks()), every block's
  // integration columns in turn, then every block's channels in turn, each
  // block's after a TAB.
  void writePointWithSpectrum(std::string* pointLine, SpectrumText* spectrum, BufferedWriter* out,
                              const SpectrumBlocks* blocks = nullptr);

  // -P@A -PMCADEV all: writes one block on a line of its own, `prefix`
  // ("@A", "@NAME") and its channels reduced as the options say, and the
  // line feed; nothing when no channel is written.
  void writeBlockInPlace(std::string_view prefix, SpectrumText* spectrum, BufferedWriter* out);

 private:
  // The channels of `spectrum` after point.data, in the layout and mode of
  // the options; `values` holds the smoothed values when the options smooth.
  void writeChannels(const PointOutput& point, SpectrumText* spectrum);
  // Appends the integration columns of `spectrum` to *pointLine.
  void appendIntegrations(SpectrumText* spectrum, std::string* pointLine);
  // Parses and smooths `spectrum` into values_ when the options smooth.
  void smoothIfAsked(SpectrumText* spectrum);

  const SpectrumOptions& options_;
  const ReductionPlan plan_;  // the walk of every spectrum
  DeviceLines deviceLines_;
  ChannelValues values_;  // the parsed channels of the current point
  std::string scratch_;   // for the layout walks
};
