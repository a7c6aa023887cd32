/*
 * Runs a table of option settings against the two predicates that let the sink take runs of data
 * lines in bulk. Each case applies its change to default settings and states the answer expected
 * from both. No case expects both to be true, since one answer needs -w absent and the other needs
 * it present.
 */
#include "run/spec_text_sink.h"

#include <gtest/gtest.h>

namespace {

TEST(SpecTextSink, FastPathsOnlyWithoutOptionsThatTouchDataLines) {
  // unchanged: dataLinesPassUnchanged(); projected: dataLinesOnlyProjected().
  struct Case {
    const char* what;
    // A plain function pointer is enough because the lambdas capture nothing; a case that needs
    // captured state would not convert to it.
    void (*set)(RunSettings*);
    bool unchanged;
    bool projected;
  } cases[] = {
      {"defaults", [](RunSettings*) {}, true, false},
      {"comment filter, -H, -B, -i, -1",
       [](RunSettings* s) {
         s->text.commentChars.assign(1, 'l');  // (= "l" trips a false -Wrestrict of g++ 12)
         s->text.copyHeader = true;
         s->text.blankBetweenScans = false;
         s->output.reindex = true;
         s->output.oneFile = true;
       },
       true, false},
      {"-w", [](RunSettings* s) { (void)parseColumnSpec("1", &s->columns); }, false, true},
      {"-w -H",
       [](RunSettings* s) {
         (void)parseColumnSpec("1", &s->columns);
         s->text.copyHeader = true;
       },
       false, true},
      {"-w -Py",
       [](RunSettings* s) {
         (void)parseColumnSpec("1", &s->columns);
         s->spectra.writeSpectra = true;
       },
       false, false},
      {"-Py", [](RunSettings* s) { s->spectra.writeSpectra = true; }, false, false},
      {"-PM then -Pn", [](RunSettings* s) { s->spectra.mcaFilePrefix = "mca/p"; }, false, false},
      {"-b", [](RunSettings* s) { s->text.blankEvery = 3; }, false, false},
      {"-w -b",
       [](RunSettings* s) {
         (void)parseColumnSpec("1", &s->columns);
         s->text.blankEvery = 3;
       },
       false, false},
      {"--csv", [](RunSettings* s) { s->text.table = TableFormat::Csv; }, false, false},
      {"--csv -w",
       [](RunSettings* s) {
         (void)parseColumnSpec("1", &s->columns);
         s->text.table = TableFormat::Csv;
       },
       false, false},
  };
  for (const Case& c : cases) {
    // Settings are built anew for each case, so an option set by one cannot leak into the next.
    RunSettings settings;
    c.set(&settings);
    // EXPECT rather than ASSERT lets the remaining cases run after a mismatch, and the streamed
    // name tells which failed.
    EXPECT_EQ(dataLinesPassUnchanged(settings), c.unchanged) << c.what;
    EXPECT_EQ(dataLinesOnlyProjected(settings), c.projected) << c.what;
  }
}

}  // namespace
