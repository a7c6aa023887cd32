#include "run/driver.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Driver, FastPathsOnlyWithoutOptionsThatTouchDataLines) {
  // unchanged: dataLinesPassUnchanged(); projected: dataLinesOnlyProjected().
  struct Case {
    const char* what;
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
    RunSettings settings;
    c.set(&settings);
    EXPECT_EQ(dataLinesPassUnchanged(settings), c.unchanged) << c.what;
    EXPECT_EQ(dataLinesOnlyProjected(settings), c.projected) << c.what;
  }
}

TEST(Driver, PlainDataRunStopsWhereALineNeedsHandling) {
  struct Case {
    const char* text;
    size_t length;
    int lines;
    // clang-format off
  } cases[] = {
      {"1 2\n3 4\n5", 8, 2},          // the unfinished line stays
      {"1 2\n3 4\n", 4, 1},           // the line after "3 4" is not in the buffer
      {"1 2\n#C x\n", 4, 1},          // comment lines are handled one by one
      {"1 2\n\n#S 2\n", 4, 1},        // the empty line ends the scan
      {"1 2\n@A 5 6\n", 0, 0},        // a spectrum may follow the first line
      {"1 2\r\n3 4\n", 0, 0},         // a CR is to be removed
      {"1 2\n\r\n", 4, 1},            // a lone CR ends the scan
      {" 1 2\n   \nx\n", 9, 2},       // blank-led and blank-only lines are data
      {"1 2\n  #S 3 a\n", 4, 1},     // an indented "#S" may start the next scan
      {"1 2\n \t#C x\n", 4, 1},
      {"#L a\n1\n", 0, 0},
      {"", 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    int lines = -1;
    EXPECT_EQ(plainDataRunLength(c.text, &lines), c.length) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

}  // namespace
