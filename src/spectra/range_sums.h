#pragma once

// Range sums straight from the raw text of a spectrum block (TextRangeSums).

#include "spectra/channel_values.h"
#include "spectra/spectrum_text.h"
#include "text/range_list.h"

// The integration of channel ranges read straight from the raw text of a
// spectrum block: sum(range) is what integrate(range, false) gives after
// parse(text->assembled()) (with any limit at or above range.upper), without
// joining the text or forming the channel values. The range ends are found
// in the block's word masks, made only as far as the highest range needs
// (SpectrumText::findWord); a range whose words are all plain decimal
// numbers (text/plain_decimal_sum.h) is summed by the SIMD digit sum over
// those masks, piece boundaries and all; any other range is read word by
// word with the rules of ChannelValues. The text must outlive this object
// and stay unchanged while it is used.
class TextRangeSums {
 public:
  // Nothing of the text is read before the first sum().
  explicit TextRangeSums(SpectrumText* text) : text_(text) {}

  // Ranges may come in any order: each finds its ends from the running word
  // counts of the masks (no walk from the start), and the masks already
  // made for one serve the next.
  IntegrationValue sum(Interval range);

 private:
  SpectrumText* text_;
};
