#pragma once

// The base of the spectrum floors: a job whose points are followed by an
// "@A" block, taken with one pass of the block kernel (floor_kernels.h).

#include "floor_common.h"
#include "floor_kernels.h"

namespace floors {

struct SpectrumJob : DefaultScanText {
  Input* in = nullptr;
  Kernels k = kernels();
  BlockMasks block;

  // The block after the data line just read: its start (its masks in
  // `block`), with in->pos moved past it; nullptr when no "@A" line follows.
  const char* takeBlock() {
    const char* p = in->pos;
    if (p == in->end || *p != '@') return nullptr;
    if (!k.scanBlock(p, in->end, &block)) unhandled("spectrum block longer than 64 KiB");
    in->pos = p + block.length;
    return p;
  }

  // The end of the byte span of channels first..last, with `words` at
  // channel `first`, whose word starts at `start`: the end of channel
  // `last` (of `first` when last <= first), or of the text when the spectrum
  // has fewer channels. Always inlined: left to GCC 12, integrate_floor's
  // point loop takes 0.6% more instructions than with the code written out.
  [[gnu::always_inline]] size_t endOfChannel(WordCursor* words, size_t start, long first,
                                             long last) const {
    size_t lastStart = last > first ? words->advance(last - first) : start;
    return lastStart == WordCursor::npos ? block.length - 1 : wordEnd(block.sep, lastStart);
  }
};

}  // namespace floors
