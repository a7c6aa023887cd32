#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "run/output_target.h"
#include "support/test_io.h"

namespace {

// --last on an input read once: OutputTarget holds each scan and writes the
// last one at the end; a small memory bound sends the large scans through
// the temporary file.
TEST(HeldLastScan, OnlyTheLastScanIsWrittenUnderItsOwnNameWhateverWasSpilled) {
  struct Case {
    const char* name;
    size_t memoryLimit;
    std::string lastBody;
  };
  const std::string large(200000, 'x');
  const Case cases[] = {
      {"all in memory", size_t{1} << 20, "last\n"},
      {"earlier scans spilled, the last in memory", 64, "last\n"},
      {"the last spilled", 64, large + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ScratchDir dir;
    OutputOptions options;
    options.outputName = dir.path() + "/out";
    CapturedOutput messages;
    OutputTarget target(options, /*quiet=*/false, messages.writer());
    target.holdEachScan(c.memoryLimit);
    ASSERT_TRUE(target.holdsEachScan());
    // Scans 1 and 2 (large), then 1 again: a restart, whose file is named
    // as the only one written.
    const int numbers[] = {1, 2, 1};
    const int occurrences[] = {1, 1, 2};
    const std::string bodies[] = {"first\n", large, c.lastBody};
    for (int i = 0; i < 3; ++i) {
      target.noteScanFound(numbers[i], occurrences[i]);
      int number = numbers[i];
      ASSERT_TRUE(target.openScanOutput(numbers[i], &number, "#F header\n").isOk());
      target.stream()->append(bodies[i]);
      ASSERT_TRUE(target.endScanOutput().isOk());
    }
    EXPECT_EQ(fileText(options.outputName + "01"), "(missing)");  // nothing before the end
    ASSERT_TRUE(target.finishRun().isOk());
    EXPECT_EQ(fileText(options.outputName + "01"), "#F header\n" + c.lastBody);
    EXPECT_EQ(fileText(options.outputName + "02"), "(missing)");
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 1);
    // One progress entry, for the scan written, after the numbering message.
    EXPECT_EQ(messages.text(),
              "\n\n*** SCAN NUMBERING ERROR IN SPEC FILE: scan 1 again, its 2nd occurrence, after "
              "scan 2 (try option -i) ***\n\n[1 => " +
                  options.outputName + "01] ");
  }
}

TEST(HeldLastScan, ATemporaryFileThatCannotBeMadeEndsTheRunWithItsFolder) {
  ScratchDir dir;
  OutputOptions options;
  options.outputName = dir.path() + "/missing/out";
  CapturedOutput messages;
  OutputTarget target(options, /*quiet=*/true, messages.writer());
  ::setenv("TMPDIR", (dir.path() + "/missing2").c_str(), 1);
  target.holdEachScan(4);
  ::unsetenv("TMPDIR");
  int number = 1;
  ASSERT_TRUE(target.openScanOutput(1, &number, "").isOk());
  target.stream()->append("more than four bytes");
  Status s = target.endScanOutput();
  ASSERT_FALSE(s.isOk());
  EXPECT_NE(s.message().find("ERROR: Cannot write a temporary file in "), std::string::npos)
      << s.message();
  EXPECT_NE(s.message().find("to hold the last scan read (--last)"), std::string::npos);
  target.abandon();
}

}  // namespace
