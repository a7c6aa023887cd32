/*
 * Checks which channels a set of options writes and how the "#@" header lines are rewritten to
 * match. Two table-driven tests start each case from default options, let the case's setter change
 * them, and compare the results: one calls writtenChannels() directly, the other feeds header
 * lines in order through a DeviceLines. A last test runs two scans through one DeviceLines to show
 * that beginScan() drops the state the first one left.
 */
#include "spectra/device_lines.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

// `expected` is filled in the order count, first, step, so {3, 2, 4} means channels 2, 6 and 10.
struct ChannelCase {
  const char* name;
  std::function<void(SpectrumOptions*)> set;
  int64_t channels;
  WrittenChannels expected;
};

// The count is (last - first) / step + 1, with `last` cut to the spectrum's length. Channels 2 to
// 9 in steps of 3 give 7 / 3 + 1 = 3 (channels 2, 5, 8); region 10 to 20 of 15 channels ends at 15
// and gives 6.
TEST(DeviceLines, WrittenChannelsFollowTheWalks) {
  const ChannelCase cases[] = {
      {"all", [](SpectrumOptions*) {}, 2048, {2048, 1, 1}},
      {"region", [](SpectrumOptions* s) { s->roiFrom = 701, s->roiTo = 720; }, 2048, {20, 701, 1}},
      {"region past the end",
       [](SpectrumOptions* s) { s->roiFrom = 10, s->roiTo = 20; },
       15,
       {6, 10, 1}},
      {"region after the end",
       [](SpectrumOptions* s) { s->roiFrom = 10, s->roiTo = 20; },
       5,
       {0, 10, 1}},
      {"suppressed", [](SpectrumOptions* s) { s->roiFrom = 5, s->roiTo = 1; }, 10, {0, 1, 1}},
      {"every 3rd", [](SpectrumOptions* s) { s->everyNth = 3; }, 10, {4, 1, 3}},
      {"every 3rd of a region",
       [](SpectrumOptions* s) { s->everyNth = 3, s->roiFrom = 2, s->roiTo = 9; },
       10,
       {3, 2, 3}},
      // smoothing starts at the middle of the first step: channel (e - 1) / 2 + 1
      {"smoothed walk",
       [](SpectrumOptions* s) { s->smoothWidth = 3, s->everyNth = 4; },
       10,
       {3, 2, 4}},
      {"smoothed region",
       [](SpectrumOptions* s) { s->smoothWidth = 3, s->roiFrom = 3, s->roiTo = 5; },
       10,
       {3, 3, 1}},
  };
  for (const ChannelCase& c : cases) {
    SpectrumOptions options;
    c.set(&options);
    WrittenChannels w = writtenChannels(options, c.channels);
    EXPECT_EQ(w.count, c.expected.count) << c.name;
    // With no channel written, `first` and `step` describe nothing, so their values are left open.
    if (c.expected.count == 0) continue;
    EXPECT_EQ(w.first, c.expected.first) << c.name;
    EXPECT_EQ(w.step, c.expected.step) << c.name;
  }
}

// `lines` and `written` run in parallel. The lines of a case form one header, so their order
// matters: a "#@CHANN" sets the numbering for the "#@ROI" lines after it.
struct LinesCase {
  const char* name;
  std::function<void(SpectrumOptions*)> set;
  std::vector<const char*> lines;
  std::vector<const char*> written;  // nullptr: left out
};

// A region's start moves up to a written channel and its end moves down to one. With 1110, 1113,
// 1116 and 1119 written, 1111 to 1116 becomes 1113 to 1116, while 1112 to 1112 becomes 1113 to
// 1110, which is empty, so the line is left out.
TEST(DeviceLines, ChannelAndRegionLinesDescribeWhatIsWritten) {
  const LinesCase cases[] = {
      {"unchanged without reduction",
       [](SpectrumOptions*) {},
       {"#@MCA %16C", "#@CHANN 2048 0 2047 1", "#@CALIB 0 1 0", "#@ROI dir2 706 720"},
       {"#@MCA %16C", "#@CHANN 2048 0 2047 1", "#@CALIB 0 1 0", "#@ROI dir2 706 720"}},
      {"-Pr 701 720: channel 701 is SPEC's 700",
       [](SpectrumOptions* s) { s->roiFrom = 701, s->roiTo = 720; },
       {"#@CHANN 2048 0 2047 1", "#@CALIB 0 1 0", "#@ROI dir2 706 720", "#@ROI  psd2 1 1500",
        "#@ROI yoneda2 1003 1303", "#@ROI low 1 699", "#@ROI  FeKa(mca1 R1) 377   413 "},
       {"#@CHANN 20 700 719 1", "#@CALIB 0 1 0", "#@ROI dir2 706 719", "#@ROI  psd2 700 719",
        nullptr, nullptr, nullptr}},
      {"-Pe 3 on channels from 1110",
       [](SpectrumOptions* s) { s->everyNth = 3; },
       {"#@CHANN 10 1110 1119 1", "#@ROI a 1111 1116", "#@ROI b 1112 1112"},
       {"#@CHANN 4 1110 1119 3", "#@ROI a 1113 1116", nullptr}},
      {"nothing written",
       [](SpectrumOptions* s) { s->roiFrom = 5, s->roiTo = 1; },
       {"#@CHANN 10 0 9 1", "#@ROI a 1 2", "#@CALIB 0 1 0"},
       {nullptr, nullptr, "#@CALIB 0 1 0"}},
      {"numbers that do not read stay",
       [](SpectrumOptions* s) { s->roiFrom = 2, s->roiTo = 3; },
       {"#@CHANN 10 0 x 1", "#@CHANN 10", "#@ROI a b"},
       {"#@CHANN 10 0 x 1", "#@CHANN 10", "#@ROI a b"}},
      {"ROI without CHANN: SPEC numbers from 0",
       [](SpectrumOptions* s) { s->roiFrom = 11, s->roiTo = 20; },
       {"#@ROI a 5 15", "#@ROI b 0 3"},
       {"#@ROI a 10 15", nullptr}},
      {"-PMCADEV 2 keeps device 2's lines",
       [](SpectrumOptions* s) { s->mcaDevice = 2; },
       {"#@MCADEV 1", "#@CHANN 1024 0 1023 1", "#@MCADEV 2", "#@CHANN 2048 0 2047 1"},
       {nullptr, nullptr, "#@MCADEV 2", "#@CHANN 2048 0 2047 1"}},
      // The groups are read as the block choice reads "#@MCADEV n": one or
      // two digits after one blank; a line it does not count opens none.
      {"-PMCADEV 12: a third digit is not read",
       [](SpectrumOptions* s) { s->mcaDevice = 12; },
       {"#@MCADEV 123", "#@CHANN 8 0 7 1", "#@MCADEV 1", "#@CALIB 0 1 0"},
       {"#@MCADEV 123", "#@CHANN 8 0 7 1", nullptr, nullptr}},
      {"-PMCADEV 5: two blanks, a tab, no number",
       [](SpectrumOptions* s) { s->mcaDevice = 5; },
       {"#@MCADEV 5", "#@CALIB 0 1 0", "#@MCADEV\t4", "#@MCADEV", "#@MCADEV  5", "#@ROI a 1 2"},
       {"#@MCADEV 5", "#@CALIB 0 1 0", "#@MCADEV\t4", "#@MCADEV", nullptr, nullptr}},
      {"-PMCADEV 1: Sardana's names open no group",
       [](SpectrumOptions* s) { s->mcaDevice = 1; },
       {"#@MCA 4C", "#@DET_0 spec", "#@DET_1 ref"},
       {"#@MCA 4C", "#@DET_0 spec", "#@DET_1 ref"}},
  };
  for (const LinesCase& c : cases) {
    SpectrumOptions options;
    options.writeSpectra = true;
    options.layout = SpectrumLayout::AtLines;
    c.set(&options);
    // `lines` keeps a reference to `options` and reads it during rewrite(), so `options` is
    // declared first and outlives it.
    DeviceLines lines(options);
    lines.beginScan();
    // The loop below indexes `written` by the size of `lines`, so a mismatch has to end the test
    // here.
    ASSERT_EQ(c.lines.size(), c.written.size()) << c.name;
    for (size_t i = 0; i < c.lines.size(); ++i) {
      std::string out;
      const bool kept = lines.rewrite(c.lines[i], &out);
      EXPECT_EQ(kept, c.written[i] != nullptr) << c.name << ": " << c.lines[i];
      // A null expectation can't be compared with a string, and `out` has no meaning for a line
      // left out; the check above already reports a wrong decision.
      if (kept && c.written[i] != nullptr) {
        EXPECT_EQ(out, c.written[i]) << c.name;
      }
    }
  }
}

// The "#@CHANN" of the first scan is refused because device 1's group is open; otherwise it would
// be kept as channels 101 to 102. If that group stayed open past the second beginScan(), the
// "#@ROI" would be refused too. Numbered from 0, channels 2 and 3 are 1 and 2, which cuts 0 to 5
// down to 1 to 2.
TEST(DeviceLines, EachScanStartsAfresh) {
  SpectrumOptions options;
  options.writeSpectra = true;
  options.layout = SpectrumLayout::AtLines;
  options.mcaDevice = 0;
  options.roiFrom = 2;
  options.roiTo = 3;
  DeviceLines lines(options);
  std::string out;
  lines.beginScan();
  EXPECT_FALSE(lines.rewrite("#@MCADEV 1", &out));
  EXPECT_FALSE(lines.rewrite("#@CHANN 8 100 107 1", &out));
  lines.beginScan();
  ASSERT_TRUE(lines.rewrite("#@ROI a 0 5", &out));
  EXPECT_EQ(out, "#@ROI a 1 2");  // SPEC's numbering again, not scan 1's
}

}  // namespace
