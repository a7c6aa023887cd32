#pragma once

// Spectrum reduction: which channels of a spectrum are written (ReductionMode,
// decided from the settings alone), the parsed channel values with their
// moving averages (ChannelValues), and the integration of channel ranges.
//
// Channel numbers are counted from 1 as the user sees them (-Pr, -PI, row
// output); channel c is word c of the spectrum text and index c - 1 of the
// value arrays.

#include <cstdint>
#include <memory>
#include <string_view>

#include "spectra/spectrum_options.h"
#include "text/range_list.h"

enum class ReductionMode {
  Suppressed,    // -Pr a b with a >= 1 and b < a: no channel is written
  SmoothedWalk,  // -Pa n > 1: every e-th moving average
  WordWalk,      // region, -Pe > 1 or rows: every e-th word of the text
  RegionSpan,    // region with e = 1, column layouts: one piece of the text
  WholeText,     // everything else: the text unchanged
};

// The first mode whose condition holds, in the order of the enumeration.
ReductionMode chooseReductionMode(const SpectrumOptions& options);

// How many channels a point needs parsed: all of them (up to kMaxChannels)
// where smoothing or a walk over the whole spectrum uses the channel count,
// otherwise only those up to the highest end of the -PI ranges.
int channelParseLimit(const SpectrumOptions& options);

// The value of one integration range: none (no channel of the range exists),
// an integer sum of counts, or a double sum of moving averages.
struct IntegrationValue {
  enum class Kind { None, Integer, Real };
  Kind kind = Kind::None;
  int64_t integer = 0;
  double real = 0.0;
};

// The channel values of the current spectrum. The arrays are allocated at the
// first parse and reused for every later spectrum.
class ChannelValues {
 public:
  static constexpr int kMaxChannels = 4096;

  // Parses the words of `text` as scanf's "%i" reads them (saturating at the
  // 64-bit range) into at most kMaxChannels values (and at most `limit`); a
  // word with no number at its start counts as 0. Later words are ignored.
  void parse(std::string_view text, int limit = kMaxChannels);

  // Fills the moving averages over `width` channels (window from
  // j - (width-1)/2 to j + width/2, cut to the channels that exist). Nothing
  // happens for a width of 1 or less. REQUIRES: parse() was called.
  void smooth(int width);

  int count() const { return count_; }
  int64_t value(int index) const { return values_[index]; }
  double smoothed(int index) const { return smoothed_[index]; }

  // Sum over the channels low..high (1-based, cut to 1..count()): of the
  // counts, or of the moving averages when `useSmoothed`. None when no
  // channel of the range exists. An integer sum beyond the 64-bit range is
  // saturated.
  IntegrationValue integrate(Interval range, bool useSmoothed) const;

 private:
  std::unique_ptr<int64_t[]> values_;
  std::unique_ptr<double[]> smoothed_;
  int count_ = 0;
  uint64_t largestMagnitude_ = 0;  // of the parsed values
};
