/*
 * Turns the options into one reduction mode and the bounds of its walk. The conditions are tried
 * in a fixed order and the first that holds wins, so each may rely on the earlier ones having
 * failed.
 */
#include "spectra/reduction.h"

ReductionMode chooseReductionMode(const SpectrumOptions& o) {
  const bool rows = o.layout == SpectrumLayout::Rows;
  if (o.regionSuppressed()) return ReductionMode::Suppressed;
  if (o.smooths()) return ReductionMode::SmoothedWalk;
  // Must precede the WordWalk test, which accepts any region; rows are left to that walk.
  if (o.hasRegion() && o.everyNth == 1 && !rows) return ReductionMode::RegionSpan;
  if (o.hasRegion() || o.everyNth > 1 || rows) return ReductionMode::WordWalk;
  return ReductionMode::WholeText;
}

ReductionPlan planReduction(const SpectrumOptions& o) {
  ReductionPlan plan;
  plan.mode = chooseReductionMode(o);
  plan.step = o.everyNth;
  const bool region = o.hasRegion();
  switch (plan.mode) {
    case ReductionMode::SmoothedWalk:
      // Indices from 0: channel 3 gives 2.
      plan.first = region ? int64_t{o.roiFrom} - 1 : (int64_t{o.everyNth} - 1) / 2;
      plan.last = region ? int64_t{o.roiTo} - 1 : INT64_MAX;
      break;
    case ReductionMode::RegionSpan:
      plan.first = o.roiFrom;
      plan.last = o.roiTo;
      plan.step = 1;
      break;
    case ReductionMode::WordWalk:
      plan.first = region ? int64_t{o.roiFrom} : 1;
      plan.last = region ? int64_t{o.roiTo} : INT64_MAX;
      break;
    case ReductionMode::Suppressed:
    case ReductionMode::WholeText: plan.step = 1; break;
  }
  return plan;
}
