/*
 * Checks the choice of the reduction mode and the bounds planned for it, both from tables of
 * option values. One helper builds the options for both tests, and the layout is changed only
 * where a case asks for rows. Failure messages print option values to identify the case.
 */
#include "spectra/reduction.h"

#include <gtest/gtest.h>

namespace {

// Leaves the layout at its default. In the tables, -1 stands for a region or a smoothing that is
// not asked for.
SpectrumOptions reduction(int roiFrom, int roiTo, int everyNth, int smoothWidth) {
  SpectrumOptions s;
  s.roiFrom = roiFrom;
  s.roiTo = roiTo;
  s.everyNth = everyNth;
  s.smoothWidth = smoothWidth;
  return s;
}

// Several cases satisfy more than one condition to fix the precedence: 5, 1, 2, 3 with rows is
// suppressed although it also smooths, steps and writes rows. A lower end of 0 or -3 counts as no
// region.
TEST(Reduction, ModeSelection) {
  struct Case {
    int roiFrom, roiTo, everyNth, smoothWidth;
    bool rows;
    ReductionMode mode;
  } cases[] = {
      {-1, -1, 1, -1, false, ReductionMode::WholeText},
      {0, 5, 1, -1, false, ReductionMode::WholeText},
      {-3, 5, 1, 1, false, ReductionMode::WholeText},
      {5, 1, 2, 3, true, ReductionMode::Suppressed},
      {1, 0, 1, -1, false, ReductionMode::Suppressed},
      {-1, -1, 1, 2, true, ReductionMode::SmoothedWalk},
      {2, 3, 1, 3, false, ReductionMode::SmoothedWalk},
      {3, 3, 1, -1, false, ReductionMode::RegionSpan},
      {3, 5, 1, 1, true, ReductionMode::WordWalk},
      {3, 5, 2, -1, false, ReductionMode::WordWalk},
      {-1, -1, 2, -1, false, ReductionMode::WordWalk},
      {-1, -1, 1, -1, true, ReductionMode::WordWalk},
  };
  for (const Case& c : cases) {
    SpectrumOptions s = reduction(c.roiFrom, c.roiTo, c.everyNth, c.smoothWidth);
    if (c.rows) s.layout = SpectrumLayout::Rows;
    EXPECT_EQ(chooseReductionMode(s), c.mode)
        << c.roiFrom << " " << c.roiTo << " " << c.everyNth << " " << c.smoothWidth;
  }
}

// The plan holds the bounds the walks take, for every mode.
TEST(Reduction, PlanBounds) {
  // The plan values stand in member order: mode, first, last, step. Region 3 to 7 stays 3 to 7 for
  // the word modes but becomes indices 2 to 6 when smoothing.
  struct Case {
    int roiFrom, roiTo, everyNth, smoothWidth;
    ReductionPlan plan;
  } cases[] = {
      {-1, -1, 1, -1, {ReductionMode::WholeText, 1, INT64_MAX, 1}},
      {3, 7, 1, -1, {ReductionMode::RegionSpan, 3, 7, 1}},
      {3, 7, 2, -1, {ReductionMode::WordWalk, 3, 7, 2}},
      {-1, -1, 4, -1, {ReductionMode::WordWalk, 1, INT64_MAX, 4}},
      {-1, -1, 4, 3, {ReductionMode::SmoothedWalk, 1, INT64_MAX, 4}},
      {3, 7, 1, 3, {ReductionMode::SmoothedWalk, 2, 6, 1}},
  };
  for (const Case& c : cases) {
    const ReductionPlan p = planReduction(reduction(c.roiFrom, c.roiTo, c.everyNth, c.smoothWidth));
    EXPECT_EQ(p.mode, c.plan.mode) << c.roiFrom << " " << c.everyNth << " " << c.smoothWidth;
    EXPECT_EQ(p.first, c.plan.first) << c.roiFrom << " " << c.everyNth << " " << c.smoothWidth;
    EXPECT_EQ(p.last, c.plan.last) << c.roiFrom << " " << c.everyNth << " " << c.smoothWidth;
    EXPECT_EQ(p.step, c.plan.step) << c.roiFrom << " " << c.everyNth << " " << c.smoothWidth;
  }
}

}  // namespace
