#pragma once

// The writing of one point's line(s) in each ReductionMode, for the three
// layouts. D is the data part of the point (with its integration columns);
// channel values taken from the spectrum text are written as they stand in
// it, copied from its raw text (spectrum_text.h) straight to the output.
// Every function writes through the final line feed (unless endsLine is
// false). In the "@A" layout a
// point without D (a block after a comment line) is written as its "@A" line
// alone, never after an empty line: an empty line would end the scan when the
// output is read again.

#include <cstdint>
#include <string>
#include <string_view>

#include "io/buffered_writer.h"
#include "spectra/channel_values.h"
#include "spectra/spectrum_options.h"
#include "spectra/spectrum_text.h"

struct PointOutput {
  std::string_view data;  // D
  SpectrumLayout layout = SpectrumLayout::Columns;
  bool useAngles = false;  // the channel column of rows holds (c - beam) / perDegree
  double beamChannel = 0.0;
  double channelsPerDegree = 1.0;
  BufferedWriter* out = nullptr;
  std::string* scratch = nullptr;    // the writer's, reused from point to point (required)
  std::string_view atPrefix = "@A";  // what begins the spectrum line of the "@A" layout
  // The column layout, several devices on one line (-PMCADEV all): without
  // `endsLine` the final line feed is left out; `afterChannels` (D empty)
  // puts a TAB before the channels as D TAB would.
  bool endsLine = true;
  bool afterChannels = false;
};

// D, then LF; nothing in the "@A" layout when D is empty.
void writeSuppressed(const PointOutput& point);

// The whole text (column and "@A" layouts).
void writeWholeText(const PointOutput& point, SpectrumText* text);

// Words first..last of the text as one piece (through the end of the text
// when it has fewer words); as writeSuppressed() when it has fewer than
// `first` words. Column and "@A" layouts. REQUIRES: 1 <= first <= last.
void writeRegionSpan(const PointOutput& point, SpectrumText* text, int first, int last);

// Words first, first + step, ... of the text while their channel number does
// not exceed `bound`; as writeSuppressed() when the text has fewer than
// `first` words. REQUIRES: first >= 1, step >= 1.
void writeWordWalk(const PointOutput& point, SpectrumText* text, int first, int step,
                   int64_t bound);

// Moving averages of indices first, first + step, ... through `last`
// (an empty walk when first > last). REQUIRES: last < values.count(), step >= 1.
void writeSmoothedWalk(const PointOutput& point, const ChannelValues& values, int64_t first,
                       int64_t last, int step);
