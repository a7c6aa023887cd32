#pragma once

// The "#@" lines of a scan header (SPEC's MCA description: "#@MCA", "#@CHANN",
// "#@CALIB", "#@ROI", "#@MCADEV", "#@NAME FORMAT", ...) as the "@A" layout
// writes them: they describe the spectra written, so that the output reads
// back as spectra with their channel numbers and calibration.
//
// "#@CHANN count first last step" numbers the channels: word i (from 0) of
// a block is channel first + i * step. "#@ROI name from to" gives a region
// in those numbers. When the options write only some channels (-Pr, -Pe,
// -Pa), both are rewritten to describe what was written; "#@CALIB" stays,
// as it maps the same channel numbers to energies.

#include <cstdint>
#include <string>
#include <string_view>

#include "spectra/spectrum_options.h"

// The channels written of a spectrum: `count` channels, the first being
// channel `first` (counted from 1 as -Pr counts) and each next one `step`
// channels on.
struct WrittenChannels {
  int64_t count = 0;
  int64_t first = 1;
  int64_t step = 1;
};

// Which channels the options write of a spectrum of `channelCount` channels
// (any layout; count 0 when none is written).
WrittenChannels writtenChannels(const SpectrumOptions& options, int64_t channelCount);

// The "#@" lines of one scan header, read in order, under -P@A.
class DeviceLines {
 public:
  // `options` must outlive this object.
  explicit DeviceLines(const SpectrumOptions& options) : options_(options) {}

  // Start of a scan's body: the channels are unknown again, no device
  // group is open.
  void beginScan();

  // Whether `line` (without its final CR) is a "#@" line.
  static bool isDeviceLine(std::string_view line) {
    return line.size() >= 2 && line[0] == '#' && line[1] == '@';
  }

  // A "#@" line: false when it is left out, else true with *out set to the
  // line as written. Left out are the lines of another device than the one
  // chosen by -PMCADEV n (from its "#@MCADEV m" line up to the next one, m
  // read as deviceAnnouncement() reads it for the choice of the blocks),
  // "#@CHANN" when no channel is written, and a "#@ROI" that lies wholly
  // outside the written channels. "#@CHANN" (count first last step) is
  // rewritten to the channels written, a "#@ROI" moved to the written
  // channels within it; a line whose numbers do not read, or that the
  // options leave as it is, is written unchanged. A "#@ROI" before any
  // "#@CHANN" is taken to number channels from 0 in steps of 1 (SPEC's
  // default).
  bool rewrite(std::string_view line, std::string* out);

 private:
  // rewrite() of a "#@CHANN" and of a "#@ROI" line; `key` is its first word.
  bool rewriteChannels(std::string_view line, std::string_view key, std::string* out);
  bool rewriteRegion(std::string_view line, std::string_view key, std::string* out);

  const SpectrumOptions& options_;
  bool otherDevice_ = false;  // inside the lines of a device not written
  // The channel numbers of the input ("#@CHANN"), and of the output.
  int64_t inFirst_ = 0;
  int64_t inStep_ = 1;
  WrittenChannels written_;
  bool channelsKnown_ = false;
  bool identity_ = true;  // everything is written as it stands
};
