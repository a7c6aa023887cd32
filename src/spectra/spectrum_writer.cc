/*
 * Turns one measured point and its spectrum text into output, and builds the matching column
 * titles. The options choose the layout, while plan_, made once from them, chooses the walk that
 * writes the channels. For each spectrum, smoothing comes first if asked, then the integration
 * sums, then the channels. Several devices share one values_ buffer, so it is refilled whenever
 * the code moves on to another block. When a table's titles are already fixed, a point with other
 * devices or channel counts is padded or cut to keep its columns under them.
 */
#include "spectra/spectrum_writer.h"

#include <algorithm>
#include <utility>

#include "io/format_g.h"
#include "spectra/layout_walks.h"
#include "spectra/range_sums.h"
#include "spectra/reduction.h"
#include "text/decimal.h"

namespace {

// The count that formatG() returns bounds the copy, so the stack buffer needs no terminating NUL.
void appendG(std::string* text, double value) {
  char digits[kFormatGCapacity];
  text->append(digits, formatG(value, digits));
}

// "<lower>", with ":<upper>" when the range has more than one channel.
void appendRangeNumbers(std::string* text, const Interval& range) {
  appendDecimal(text, range.lower);
  if (range.upper != range.lower) {
    text->push_back(':');
    appendDecimal(text, range.upper);
  }
}

// The title of an integration column: "MCA" and the range.
void appendRangeTitle(std::string* text, const Interval& range) {
  text->append("MCA");
  appendRangeNumbers(text, range);
}

// The title of a device's integration column: its name, '_' and the range.
void appendDeviceRangeTitle(std::string* text, std::string_view device, const Interval& range) {
  text->append(device);
  text->push_back('_');
  appendRangeNumbers(text, range);
}

}  // namespace

void SpectrumWriter::appendSpectrumTitles(std::string* labelLine,
                                          const SpectrumBlocks* blocks) const {
  if (!options_.writeSpectra) return;
  if (blocks != nullptr && titlesNameDevices()) {
    // Two passes over the devices, because the data line holds the integration columns of all
    // devices before the first channel. Titles grouped device by device would stand over the wrong
    // columns.
    for (const std::string& device : blocks->names) {
      for (const Interval& range : options_.integrationList.intervals) {
        labelLine->append("  ");
        appendDeviceRangeTitle(labelLine, device, range);
      }
    }
    if (options_.regionSuppressed()) return;
    for (const std::string& device : blocks->names) {
      labelLine->append("  ");
      labelLine->append(device);
      labelLine->append("_roi");
    }
    return;
  }
  // This title precedes the integration titles because writeDeviceRows() puts the device name
  // before the sums.
  if (options_.rowsOfEveryDevice()) labelLine->append("  MCAdev");
  for (const Interval& range : options_.integrationList.intervals) {
    labelLine->append("  ");
    appendRangeTitle(labelLine, range);
  }
  if (options_.regionSuppressed()) return;
  if (options_.layout == SpectrumLayout::Rows) {
    labelLine->append("  MCAchan  MCAint");
  } else if (options_.layout == SpectrumLayout::Columns) {
    labelLine->append("  MCAroi");
  }
}

void SpectrumWriter::appendTableTitles(std::vector<std::string>* titles) const {
  if (!options_.writeSpectra) return;
  // Under -PMCADEV all the integration titles of the column layout name
  // their device: they come with the channel titles. A row names its device
  // before the device's integration columns.
  if (options_.rowsOfEveryDevice()) titles->push_back("MCAdev");
  for (const Interval& range : options_.integrationList.intervals) {
    if (options_.columnsOfEveryDevice()) break;
    std::string title;
    appendRangeTitle(&title, range);
    titles->push_back(std::move(title));
  }
  if (!options_.regionSuppressed() && options_.layout == SpectrumLayout::Rows) {
    titles->push_back("MCAchan");
    titles->push_back("MCAint");
  }
}

TableChannels SpectrumWriter::tableChannels(SpectrumText* spectrum,
                                            const SpectrumBlocks* blocks) const {
  TableChannels table;
  if (!options_.writeSpectra || options_.layout != SpectrumLayout::Columns) return table;
  if (blocks == nullptr) {
    // An entry with no device name beside it makes appendChannelTitles() use the plain "MCA"
    // titles.
    table.channels.push_back(writtenChannels(options_, spectrum->wordCount()));
    return table;
  }
  for (size_t i = 0; i < blocks->texts.size(); ++i) {
    table.devices.push_back(blocks->names[i]);
    table.channels.push_back(writtenChannels(options_, blocks->texts[i]->wordCount()));
  }
  return table;
}

void SpectrumWriter::appendChannelTitles(const TableChannels& table, char delimiter, bool first,
                                         BufferedWriter* out) const {
  // The flag drops after the first call and is shared by all the loops below, so at most one title
  // on the line goes without a delimiter, whichever loop writes it.
  auto separate = [&] {
    if (!first) out->append(delimiter);
    first = false;
  };
  if (table.devices.empty()) {
    for (const WrittenChannels& channels : table.channels) {
      for (int64_t k = 0; k < channels.count; ++k) {
        separate();
        out->append("MCA");
        // With first 1, step 4 and count 3 the titles are MCA1, MCA5 and MCA9: the channel's own
        // number, not its position among the columns.
        out->appendInt(channels.first + k * channels.step);
      }
    }
    return;
  }
  std::string title;
  for (const std::string& device : table.devices) {
    for (const Interval& range : options_.integrationList.intervals) {
      separate();
      title.clear();
      appendDeviceRangeTitle(&title, device, range);
      out->append(title);
    }
  }
  for (size_t i = 0; i < table.devices.size(); ++i) {
    const WrittenChannels& channels = table.channels[i];
    for (int64_t k = 0; k < channels.count; ++k) {
      separate();
      out->append(table.devices[i]);
      out->append('_');
      out->appendInt(channels.first + k * channels.step);
    }
  }
}

// Replaces whatever values_ held. With smoothing on, appendIntegrations() and the smoothed walk
// read values_ rather than the text, so this has to run for the same spectrum before either of
// them.
void SpectrumWriter::smoothIfAsked(SpectrumText* spectrum) {
  if (!options_.smooths()) return;
  values_.parse(spectrum->assembled());
  values_.smooth(options_.smoothWidth);
}

void SpectrumWriter::appendIntegrations(SpectrumText* spectrum, std::string* pointLine) {
  const SpectrumOptions& s = options_;
  TextRangeSums textSums(spectrum);
  for (const Interval& range : s.integrationList.intervals) {
    IntegrationValue sum = s.smooths() ? values_.integrate(range, true) : textSums.sum(range);
    pointLine->push_back('\t');
    switch (sum.kind) {
      // A range without a sum still fills its column, so the fields after it stay under their
      // titles.
      case IntegrationValue::Kind::None: pointLine->append("-1"); break;
      case IntegrationValue::Kind::Integer: appendDecimal(pointLine, sum.integer); break;
      case IntegrationValue::Kind::Real: appendG(pointLine, sum.real); break;
    }
  }
}

void SpectrumWriter::writePointWithSpectrum(std::string* pointLine, SpectrumText* spectrum,
                                            BufferedWriter* out, const SpectrumBlocks* blocks) {
  const SpectrumOptions& s = options_;
  PointOutput point;
  point.layout = s.layout;
  point.useAngles = s.useAngles;
  point.beamChannel = s.beamChannel;
  point.channelsPerDegree = s.channelsPerDegree;
  point.out = out;
  point.scratch = &scratch_;
  if (blocks == nullptr) {
    // Smoothing needs every channel value; integration alone sums the
    // ranges straight from the channel text.
    smoothIfAsked(spectrum);
    // The sums have to be on the line before point.data is set from it. They stay in the caller's
    // string afterwards.
    appendIntegrations(spectrum, pointLine);
    point.data = *pointLine;
    writeChannels(point, spectrum);
    return;
  }
  if (s.layout == SpectrumLayout::Rows) {
    writeDeviceRows(*pointLine, *blocks, &point);
    return;
  }
  // Emptied before the fitting check, so a point that needs no fitting does not keep the entries
  // of the one before.
  devicesLeftOut_.clear();
  channelsLeftOut_.clear();
  if (needsFitting(*blocks)) {
    writeFittedDevices(*pointLine, *blocks, &point);
    return;
  }
  for (SpectrumText* block : blocks->texts) {
    // Without ranges this pass would only smooth blocks that the channel pass smooths again.
    if (s.integrationList.intervals.empty()) break;
    smoothIfAsked(block);
    appendIntegrations(block, pointLine);
  }
  point.data = *pointLine;
  point.endsLine = false;
  for (SpectrumText* block : blocks->texts) {
    // Smoothed a second time: after the integration pass values_ holds the last block. With
    // devices A and B, A's channels would otherwise be written from B's values.
    smoothIfAsked(block);
    writeChannels(point, block);
    // The next device's channels follow after a TAB.
    point.data = {};
    point.afterChannels = true;
  }
  out->append('\n');
}

// Decides whether the point can be written straight through. The names are compared as whole
// lists, so another order counts as a difference too. Once they are equal, entry i of the layout
// and block i belong to the same device, which the loop below relies on.
bool SpectrumWriter::needsFitting(const SpectrumBlocks& blocks) const {
  if (fitLayout_ == nullptr || fitLayout_->devices.empty()) return false;
  if (fitLayout_->devices != blocks.names) return true;
  // Whether a block writes more or fewer channels than its titles, found
  // from two words at most (a region reads no further than it ends).
  const WrittenChannels most = writtenChannels(options_, INT64_MAX / 4);
  size_t start, end;
  for (size_t i = 0; i < blocks.texts.size(); ++i) {
    const int64_t titled = fitLayout_->channels[i].count;
    SpectrumText* block = blocks.texts[i];
    // One channel past the titled ones means too many. With first 1, step 2 and 3 titled (channels
    // 1, 3, 5), finding word 7 shows a surplus, and missing word 5 in the next test shows a
    // shortage.
    if (titled < most.count && block->findWord(most.first + titled * most.step, &start, &end)) {
      return true;
    }
    if (titled > 0 && !block->findWord(most.first + (titled - 1) * most.step, &start, &end)) {
      return true;
    }
  }
  return false;
}

void SpectrumWriter::writeChannelsUpTo(const PointOutput& point, SpectrumText* spectrum,
                                       int64_t lastChannel) {
  const ReductionPlan& p = plan_;
  switch (p.mode) {
    case ReductionMode::Suppressed: writeSuppressed(point); break;
    case ReductionMode::SmoothedWalk:
      // The smoothed values are indexed from 0 but lastChannel counts from 1, hence the minus one.
      // The smoothing has already run over the whole spectrum, so cutting here does not change the
      // values near the cut.
      writeSmoothedWalk(point, values_, p.first,
                        std::min({values_.count() - 1, p.last, lastChannel - 1}), p.step);
      break;
    case ReductionMode::RegionSpan:
      writeRegionSpan(point, spectrum, static_cast<int>(p.first),
                      static_cast<int>(std::min(p.last, lastChannel)));
      break;
    case ReductionMode::WordWalk:
      writeWordWalk(point, spectrum, static_cast<int>(p.first), p.step,
                    std::min(p.last, lastChannel));
      break;
    case ReductionMode::WholeText:
      // The whole text cut short is a span that starts at word 1.
      writeRegionSpan(point, spectrum, 1, static_cast<int>(lastChannel));
      break;
  }
}

void SpectrumWriter::writeFittedChannels(const WrittenChannels& titled, const std::string& device,
                                         SpectrumText* block, PointOutput* point) {
  // values_ still holds the last device integrated, not necessarily this one.
  smoothIfAsked(block);
  const int64_t count = writtenChannels(options_, block->wordCount()).count;
  if (count <= titled.count) {
    writeChannels(*point, block);
    // With 5 channels titled and 3 written, two empty fields follow.
    if (count < titled.count) pad_(titled.count - count);
    return;
  }
  channelsLeftOut_.push_back({device, count, titled.count});
  if (titled.count > 0) {
    // The last titled channel, not the number of them: first 1, step 4 and count 3 give 9. With
    // nothing titled there is no valid last channel, so only the note above is made.
    writeChannelsUpTo(*point, block, titled.first + (titled.count - 1) * titled.step);
  }
}

// Pairs layout devices with blocks, then writes in layout order: the data, all integration
// columns, all channels. Both passes pad an unmatched device by its full width, which keeps every
// later device in its columns.
void SpectrumWriter::writeFittedDevices(const std::string& data, const SpectrumBlocks& blocks,
                                        PointOutput* point) {
  const TableChannels& layout = *fitLayout_;
  const size_t ranges = options_.integrationList.intervals.size();
  blockWritten_.assign(blocks.texts.size(), 0);
  match_.assign(layout.devices.size(), -1);
  for (size_t i = 0; i < layout.devices.size(); ++i) {
    for (size_t j = 0; j < blocks.names.size(); ++j) {
      // A block is claimed once, so repeated names pair up in order. Layout A, B, A with blocks A,
      // A gives matches 0, -1, 1.
      if (blockWritten_[j] == 0 && blocks.names[j] == layout.devices[i]) {
        blockWritten_[j] = 1;
        match_[i] = static_cast<int>(j);
        break;
      }
    }
  }
  for (size_t j = 0; j < blocks.names.size(); ++j) {
    if (blockWritten_[j] == 0) devicesLeftOut_.push_back(blocks.names[j]);
  }
  BufferedWriter* out = point->out;
  out->append(data);
  for (size_t i = 0; i < layout.devices.size(); ++i) {
    if (match_[i] < 0) {
      if (ranges > 0) pad_(static_cast<int64_t>(ranges));
      continue;
    }
    SpectrumText* block = blocks.texts[static_cast<size_t>(match_[i])];
    deviceData_.clear();
    smoothIfAsked(block);
    appendIntegrations(block, &deviceData_);
    out->append(deviceData_);
  }
  // The data part and the sums are already out, so it is emptied to keep them from being written
  // again before the channels.
  point->data = {};
  point->endsLine = false;
  point->afterChannels = true;
  for (size_t i = 0; i < layout.devices.size(); ++i) {
    if (match_[i] < 0) {
      if (layout.channels[i].count > 0) pad_(layout.channels[i].count);
      continue;
    }
    const size_t j = static_cast<size_t>(match_[i]);
    writeFittedChannels(layout.channels[i], blocks.names[j], blocks.texts[j], point);
  }
  out->append('\n');
}

void SpectrumWriter::writeDeviceRows(std::string_view data, const SpectrumBlocks& blocks,
                                     PointOutput* point) {
  for (size_t i = 0; i < blocks.texts.size(); ++i) {
    SpectrumText* block = blocks.texts[i];
    // Starting over from the shared data part keeps one device's name and sums out of the next
    // one's rows. Data "5", device "MCA0" and a single sum of 12 give "5", "MCA0" and "12"
    // separated by TABs.
    deviceData_.assign(data);
    deviceData_.push_back('\t');
    deviceData_.append(blocks.names[i]);
    smoothIfAsked(block);
    appendIntegrations(block, &deviceData_);
    point->data = deviceData_;
    writeChannels(*point, block);
  }
}

void SpectrumWriter::writeBlockInPlace(std::string_view prefix, SpectrumText* spectrum,
                                       BufferedWriter* out) {
  smoothIfAsked(spectrum);
  PointOutput point;
  // Set here whatever layout the options name. No integration sums are made on this path, only
  // channels.
  point.layout = SpectrumLayout::AtLines;
  point.out = out;
  point.scratch = &scratch_;
  point.atPrefix = prefix;
  writeChannels(point, spectrum);
}

// Writes the channels by the walk that plan_ fixed for all spectra. In the smoothed mode the
// numbers come from values_ and `spectrum` is not read, so smoothIfAsked() must have run on this
// same spectrum just before.
void SpectrumWriter::writeChannels(const PointOutput& point, SpectrumText* spectrum) {
  const ReductionPlan& p = plan_;
  switch (p.mode) {
    case ReductionMode::Suppressed: writeSuppressed(point); break;
    case ReductionMode::SmoothedWalk:
      // The last index is held to the values present: with 5 values and p.last at 10 the walk ends
      // at 4, and with no values the bound is -1.
      writeSmoothedWalk(point, values_, p.first, std::min(values_.count() - 1, p.last), p.step);
      break;
    case ReductionMode::RegionSpan:
      writeRegionSpan(point, spectrum, static_cast<int>(p.first), static_cast<int>(p.last));
      break;
    case ReductionMode::WordWalk:
      // Without a region the walk goes on to the last word of the text.
      writeWordWalk(point, spectrum, static_cast<int>(p.first), p.step, p.last);
      break;
    case ReductionMode::WholeText: writeWholeText(point, spectrum); break;
  }
}
