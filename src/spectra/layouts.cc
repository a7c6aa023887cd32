/*
 * Appends a point's integration sums to its data, then hands the point to the one walk its
 * reduction mode calls for. Parsing and smoothing come first, because the sums and the smoothed
 * walk read the parsed values, while the word, region and whole-text modes take the spectrum text
 * itself. Titles and points must keep the same column order, integration ranges before channels.
 */
#include "spectra/layouts.h"

#include <algorithm>

#include "io/format_g.h"
#include "spectra/layout_walks.h"
#include "spectra/reduction.h"
#include "text/decimal.h"

namespace {

// Walks without a region end here (plus the parsed channel count).
constexpr int64_t kWalkBoundWithoutRegion = 32000;

void appendG(std::string* text, double value) {
  char digits[kFormatGCapacity];
  text->append(digits, formatG(value, digits));
}

SpectrumLayout layoutOf(const RunSettings& settings) {
  if (settings.spectrumRows) return SpectrumLayout::Rows;
  if (settings.spectrumAtLines) return SpectrumLayout::AtLines;
  return SpectrumLayout::Columns;
}

}  // namespace

struct SpectrumWriter::State {
  ChannelValues values;
};

SpectrumWriter::SpectrumWriter(const RunSettings& settings)
    : settings_(settings), state_(std::make_unique<State>()) {}

SpectrumWriter::~SpectrumWriter() = default;

void SpectrumWriter::appendSpectrumTitles(std::string* labelLine) const {
  if (!settings_.writeSpectra) return;
  for (const Interval& range : settings_.integrationList.intervals) {
    labelLine->append("  MCA");
    appendDecimal(labelLine, range.lower);
    if (range.upper != range.lower) {
      labelLine->push_back(':');
      appendDecimal(labelLine, range.upper);
    }
  }
  // The integration titles above stay even when the region is suppressed, because the sums are
  // still written.
  if (regionSuppressed(settings_)) return;
  if (settings_.spectrumRows) {
    labelLine->append("  MCAchan  MCAint");
  } else if (!settings_.spectrumAtLines) {
    labelLine->append("  MCAroi");
  }
}

void SpectrumWriter::writePointWithSpectrum(std::string* pointLine, std::string* spectrumText,
                                            BufferedWriter* out) {
  const RunSettings& s = settings_;
  ChannelValues& values = state_->values;
  int parsedCount = 0;
  if (needsChannelValues(s)) {
    values.parse(*spectrumText, channelParseLimit(s));
    values.smooth(s.smoothWidth);
    parsedCount = values.count();
  }
  for (const Interval& range : s.integrationList.intervals) {
    IntegrationValue sum = values.integrate(range, s.smoothWidth > 1);
    pointLine->push_back('\t');
    switch (sum.kind) {
      // A range without a result still fills its column, so that the columns after it stay under
      // their titles.
      case IntegrationValue::Kind::None: pointLine->append("-1"); break;
      case IntegrationValue::Kind::Integer: appendDecimal(pointLine, sum.integer); break;
      case IntegrationValue::Kind::Real: appendG(pointLine, sum.real); break;
    }
  }

  PointOutput point;
  // The data is a view of the line, so it is taken after the last append; a later one could move
  // the string's storage.
  point.data = *pointLine;
  point.layout = layoutOf(s);
  point.useAngles = s.useAngles;
  point.beamChannel = s.beamChannel;
  point.channelsPerDegree = s.channelsPerDegree;
  point.out = out;
  const bool region = s.roiFrom >= 1;
  const int step = std::max(s.everyNth, 1);
  switch (chooseReductionMode(s)) {
    case ReductionMode::Suppressed:
      writeSuppressed(point);
      break;
    case ReductionMode::SmoothedWalk: {
      // Indices count from 0: a region from channel 3 starts at 2, and without a region a step of
      // 4 starts at (4 - 1) / 2 = 1.
      int64_t first = region ? int64_t{s.roiFrom} - 1 : (int64_t{step} - 1) / 2;
      int64_t last = int64_t{parsedCount} - 1;
      // With 6 parsed channels and a region up to channel 10, last is min(5, 9) = 5, which keeps
      // it below the count.
      if (region) last = std::min<int64_t>(last, int64_t{s.roiTo} - 1);
      writeSmoothedWalk(point, values, first, last, step);
      break;
    }
    case ReductionMode::RegionSpan:
      writeRegionSpan(point, *spectrumText, s.roiFrom, s.roiTo);
      break;
    case ReductionMode::WordWalk: {
      int64_t bound = region ? int64_t{s.roiTo} : kWalkBoundWithoutRegion + parsedCount;
      writeWordWalk(point, *spectrumText, region ? s.roiFrom : 1, step, bound);
      break;
    }
    case ReductionMode::WholeText:
      writeWholeText(point, *spectrumText);
      break;
  }
}
