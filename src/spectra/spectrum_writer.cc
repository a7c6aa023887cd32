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
  for (const Interval& range : options_.integrationList.intervals) {
    std::string title;
    appendRangeTitle(&title, range);
    titles->push_back(std::move(title));
  }
  if (!options_.regionSuppressed() && options_.layout == SpectrumLayout::Rows) {
    titles->push_back("MCAchan");
    titles->push_back("MCAint");
  }
}

WrittenChannels SpectrumWriter::tableChannels(SpectrumText* spectrum) const {
  if (!options_.writeSpectra || options_.layout != SpectrumLayout::Columns) return {};
  return writtenChannels(options_, spectrum->wordCount());
}

void SpectrumWriter::appendChannelTitles(const WrittenChannels& channels, char delimiter,
                                         bool first, BufferedWriter* out) {
  for (int64_t k = 0; k < channels.count; ++k) {
    if (k > 0 || !first) out->append(delimiter);
    out->append("MCA");
    out->appendInt(channels.first + k * channels.step);
  }
}

void SpectrumWriter::writePointWithSpectrum(std::string* pointLine, SpectrumText* spectrum,
                                            BufferedWriter* out) {
  const SpectrumOptions& s = options_;
  ChannelValues& values = values_;
  // Smoothing needs every channel value; integration alone sums the ranges
  // straight from the channel text.
  if (s.smooths()) {
    values.parse(spectrum->assembled());
    values.smooth(s.smoothWidth);
  }
  TextRangeSums textSums(spectrum);
  for (const Interval& range : s.integrationList.intervals) {
    IntegrationValue sum = s.smooths() ? values.integrate(range, true) : textSums.sum(range);
    pointLine->push_back('\t');
    switch (sum.kind) {
      case IntegrationValue::Kind::None: pointLine->append("-1"); break;
      case IntegrationValue::Kind::Integer: appendDecimal(pointLine, sum.integer); break;
      case IntegrationValue::Kind::Real: appendG(pointLine, sum.real); break;
    }
  }

  PointOutput point;
  point.data = *pointLine;
  point.layout = s.layout;
  point.useAngles = s.useAngles;
  point.beamChannel = s.beamChannel;
  point.channelsPerDegree = s.channelsPerDegree;
  point.out = out;
  point.scratch = &scratch_;
  writeChannels(point, spectrum);
}

void SpectrumWriter::writeBlockInPlace(std::string_view prefix, SpectrumText* spectrum,
                                       BufferedWriter* out) {
  if (options_.smooths()) {
    values_.parse(spectrum->assembled());
    values_.smooth(options_.smoothWidth);
  }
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
