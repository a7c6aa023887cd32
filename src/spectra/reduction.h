#pragma once

// Which channels of a spectrum are written (ReductionMode), decided from the
// SpectrumOptions alone, and the plan of the walk that writes them, made
// once per run (ReductionPlan).
//
// Channel numbers are counted from 1 as the user sees them (-Pr, -PI, row
// output); channel c is word c of the spectrum text and index c - 1 of the
// value arrays.

#include <cstdint>

#include "spectra/spectrum_options.h"

enum class ReductionMode {
  Suppressed,    // -Pr a b with a >= 1 and b < a: no channel is written
  SmoothedWalk,  // -Pa n > 1: every e-th moving average
  WordWalk,      // region, -Pe > 1 or rows: every e-th word of the text
  RegionSpan,    // region with e = 1, column layouts: one piece of the text
  WholeText,     // everything else: the text unchanged
};

// The first mode whose condition holds, in the order of the enumeration.
ReductionMode chooseReductionMode(const SpectrumOptions& options);

// The walk over a spectrum that the options ask for, made once: the mode and
// its bounds, in the terms of the layout walks (layout_walks.h).
struct ReductionPlan {
  ReductionMode mode = ReductionMode::WholeText;
  // SmoothedWalk: the first and the highest index (from 0) of the walk, the
  // highest being INT64_MAX without a region (the walk ends with the
  // spectrum). RegionSpan, WordWalk: the first channel (from 1) and the
  // highest that may be written (INT64_MAX without a region).
  int64_t first = 1;
  int64_t last = INT64_MAX;
  int step = 1;  // SmoothedWalk, WordWalk: -Pe
};

ReductionPlan planReduction(const SpectrumOptions& options);
