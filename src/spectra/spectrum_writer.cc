#include "spectra/spectrum_writer.h"

#include <algorithm>
#include <utility>

#include "io/format_g.h"
#include "spectra/layout_walks.h"
#include "spectra/range_sums.h"
#include "spectra/reduction.h"
#include "text/decimal.h"

namespace {

void appendG(std::string* text, double value) {
  char digits[kFormatGCapacity];
  text->append(digits, formatG(value, digits));
}

// The title of an integration column: "MCA<lower>", with ":<upper>" when the
// range has more than one channel.
void appendRangeTitle(std::string* text, const Interval& range) {
  text->append("MCA");
  appendDecimal(text, range.lower);
  if (range.upper != range.lower) {
    text->push_back(':');
    appendDecimal(text, range.upper);
  }
}

}  // namespace

void SpectrumWriter::appendSpectrumTitles(std::string* labelLine) const {
  if (!options_.writeSpectra) return;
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
  // Under -PMCADEV all the integration titles name their device: they come
  // with the channel titles.
  for (const Interval& range : options_.integrationList.intervals) {
    if (options_.takesEveryBlock()) break;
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
  auto separate = [&] {
    if (!first) out->append(delimiter);
    first = false;
  };
  if (table.devices.empty()) {
    for (const WrittenChannels& channels : table.channels) {
      for (int64_t k = 0; k < channels.count; ++k) {
        separate();
        out->append("MCA");
        out->appendInt(channels.first + k * channels.step);
      }
    }
    return;
  }
  std::string title;
  for (const std::string& device : table.devices) {
    for (const Interval& range : options_.integrationList.intervals) {
      separate();
      title.assign(device);
      title.push_back('_');
      appendDecimal(&title, range.lower);
      if (range.upper != range.lower) {
        title.push_back(':');
        appendDecimal(&title, range.upper);
      }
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
    appendIntegrations(spectrum, pointLine);
    point.data = *pointLine;
    writeChannels(point, spectrum);
    return;
  }
  for (SpectrumText* block : blocks->texts) {
    if (s.integrationList.intervals.empty()) break;
    smoothIfAsked(block);
    appendIntegrations(block, pointLine);
  }
  point.data = *pointLine;
  point.endsLine = false;
  for (SpectrumText* block : blocks->texts) {
    smoothIfAsked(block);
    writeChannels(point, block);
    // The next device's channels follow after a TAB.
    point.data = {};
    point.afterChannels = true;
  }
  out->append('\n');
}

void SpectrumWriter::writeBlockInPlace(std::string_view prefix, SpectrumText* spectrum,
                                       BufferedWriter* out) {
  smoothIfAsked(spectrum);
  PointOutput point;
  point.layout = SpectrumLayout::AtLines;
  point.out = out;
  point.scratch = &scratch_;
  point.atPrefix = prefix;
  writeChannels(point, spectrum);
}

void SpectrumWriter::writeChannels(const PointOutput& point, SpectrumText* spectrum) {
  const ReductionPlan& p = plan_;
  switch (p.mode) {
    case ReductionMode::Suppressed: writeSuppressed(point); break;
    case ReductionMode::SmoothedWalk:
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
