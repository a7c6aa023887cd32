#pragma once

// SpectrumWriter: writes a point together with its spectrum in the layout the
// options choose (channels as columns after the data, one row per channel,
// or an "@A" line), reduced as asked (region of interest, every n-th channel,
// moving average, integration over channel ranges), and makes the column
// titles that go with it.

#include <cstdint>
#include <functional>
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
  // nothing while spectra are off. Under titlesNameDevices() with the
  // `blocks` of the scan's first point, the titles name each device:
  // "  xia0_1:100  MCA2_1:100" for the integration columns, then
  // "  xia0_roi  MCA2_roi" for the channels; without them, one "MCA1:100"
  // per range and one "MCAroi".
  void appendSpectrumTitles(std::string* labelLine, const SpectrumBlocks* blocks = nullptr) const;

  // -PMCADEV all in the column layout: the spectrum titles of an "#L" line
  // name the devices of the first point (appendSpectrumTitles()), so the
  // line waits for it.
  bool titlesNameDevices() const { return options_.columnsOfEveryDevice(); }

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
  // With `blocks` (-PMCADEV all, SpectrumReader::blocks()): in the column
  // layout every block's integration columns in turn, then every block's
  // channels in turn, each block's after a TAB; in the row layout each
  // block's rows in turn, as one device's are written, with a data part
  // that is `pointLine`, a TAB, the block's name (SpectrumBlocks::names)
  // and the block's integration columns.
  void writePointWithSpectrum(std::string* pointLine, SpectrumText* spectrum, BufferedWriter* out,
                              const SpectrumBlocks* blocks = nullptr);

  // Tables, column layout of every device: empty fields at the place the
  // writer has reached, `n` of them (a table row's, not spec text).
  using EmptyFields = std::function<void(int64_t n)>;

  // Tables: from now on, a point whose blocks (writePointWithSpectrum())
  // are not those of `*layout`, device by device (TableChannels::devices of
  // the scan's first row; nothing to fit to while it names none), is
  // written in the devices of `*layout`: for each, the integration columns
  // and channels of the first block of that name not yet written, or, when
  // the point has none, `pad` for as many fields as `*layout` gives it; a
  // block whose device `*layout` does not name is left out, and named in
  // devicesLeftOut(). A device with fewer channels written than `*layout`
  // titles gets `pad` for the rest; one with more is cut to them
  // (channelsLeftOut()). `*layout` must outlive the writer, or the next call.
  void fitDevicesTo(const TableChannels* layout, EmptyFields pad) {
    fitLayout_ = layout;
    pad_ = std::move(pad);
  }

  // The devices of the last point written that fitDevicesTo()'s layout does
  // not name, in the order they stood (empty when none).
  const std::vector<std::string>& devicesLeftOut() const { return devicesLeftOut_; }

  // A device of the last point written that had more channels to write
  // than fitDevicesTo()'s layout titles: the first `titled` were written.
  struct ChannelsLeftOut {
    std::string device;
    int64_t count = 0;
    int64_t titled = 0;
  };
  const std::vector<ChannelsLeftOut>& channelsLeftOut() const { return channelsLeftOut_; }

  // -P@A -PMCADEV all: writes one block on a line of its own, `prefix`
  // ("@A", "@NAME") and its channels reduced as the options say, and the
  // line feed; nothing when no channel is written.
  void writeBlockInPlace(std::string_view prefix, SpectrumText* spectrum, BufferedWriter* out);

 private:
  // The channels of `spectrum` after point.data, in the layout and mode of
  // the options; `values` holds the smoothed values when the options smooth.
  void writeChannels(const PointOutput& point, SpectrumText* spectrum);
  // Whether `blocks` differ from fitLayout_ in their devices or in the
  // number of channels written of one of them.
  bool needsFitting(const SpectrumBlocks& blocks) const;
  // As writeChannels(), through channel `lastChannel` at most (>= 1).
  void writeChannelsUpTo(const PointOutput& point, SpectrumText* spectrum, int64_t lastChannel);
  // One device's channels fitted to the `titled` ones: padded when fewer,
  // cut (and noted in channelsLeftOut_) when more.
  void writeFittedChannels(const WrittenChannels& titled, const std::string& device,
                           SpectrumText* block, PointOutput* point);
  // The column layout of every device, the blocks fitted to fitLayout_.
  void writeFittedDevices(const std::string& data, const SpectrumBlocks& blocks,
                          PointOutput* point);
  // The row layout of every device: each block's rows after `data`.
  void writeDeviceRows(std::string_view data, const SpectrumBlocks& blocks, PointOutput* point);
  // Appends the integration columns of `spectrum` to *pointLine.
  void appendIntegrations(SpectrumText* spectrum, std::string* pointLine);
  // Parses and smooths `spectrum` into values_ when the options smooth.
  void smoothIfAsked(SpectrumText* spectrum);

  const SpectrumOptions& options_;
  const ReductionPlan plan_;  // the walk of every spectrum
  DeviceLines deviceLines_;
  ChannelValues values_;                      // the parsed channels of the current point
  std::string scratch_;                       // for the layout walks
  const TableChannels* fitLayout_ = nullptr;  // fitDevicesTo()
  EmptyFields pad_;
  std::vector<std::string> devicesLeftOut_;
  std::vector<ChannelsLeftOut> channelsLeftOut_;
  std::vector<int> match_;          // writeFittedDevices(): the block of each device, or -1
  std::vector<char> blockWritten_;  // writeFittedDevices(): by block
  std::string deviceData_;          // a row's data part naming its device (writeDeviceRows())
};
