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
};

}  // namespace floors
