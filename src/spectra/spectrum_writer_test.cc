/*
 * Feeds small in-memory spectra to the writer and compares the exact bytes that come out, blanks,
 * tabs and final newlines included. An Options value is a function that edits a SpectrumOptions;
 * writeRawPoint applies a list of them in order to fresh settings, runs one point through a writer
 * and flushes before it hands back the string. writePoint wraps it for channels given as one line
 * of text. Tests that look at the data part or the titles themselves call the writer directly.
 */
#include "spectra/spectrum_writer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "support/test_io.h"

namespace {

using Options = std::function<void(SpectrumOptions*)>;

void rows(SpectrumOptions* s) { s->layout = SpectrumLayout::Rows; }
void atLines(SpectrumOptions* s) { s->layout = SpectrumLayout::AtLines; }
// Bounds count channels from 1 and both belong to the region: region(2, 3) on "5 6 7" leaves "6
// 7". A start above the end, as in region(5, 1), suppresses the channels while integration columns
// are still written.
Options region(int from, int to) {
  return [=](SpectrumOptions* s) {
    s->roiFrom = from;
    s->roiTo = to;
  };
}
// Counting starts at the region's first channel, so every(2) with region(2, 7) takes 2, 4 and 6.
// Combined with smoothing it starts inside the first group instead: every(4) with average(3) on
// ten channels takes 2, 6 and 10.
Options every(int n) {
  return [=](SpectrumOptions* s) { s->everyNth = n; };
}
// The window is cut at the ends of the spectrum: width 3 on "5 6 7" gives (5+6)/2 = 5.5, then 6,
// then 6.5. An even width reaches further to the right: width 2 on "0.5 1.5 2" gives 1, 1.75 and
// 2.
Options average(int n) {
  return [=](SpectrumOptions* s) { s->smoothWidth = n; };
}
Options integrate(const char* list) {
  // The lambda captures the pointer, not the characters, and parses only when the option is
  // applied, so `list` has to live until then. String literals do.
  return [=](SpectrumOptions* s) { parseRangeList(&s->integrationList, list); };
}
// Row k is labelled (k - beam) / perDegree: angles(2, 0.5) turns channels 1, 2, 3 into -2, 0, 2.
Options angles(double beam, double perDegree) {
  return [=](SpectrumOptions* s) {
    s->useAngles = true;
    s->beamChannel = beam;
    s->channelsPerDegree = perDegree;
  };
}

// A spectrum text whose channel text is `channels` exactly: one line that
// ends in a backslash, so that its whitespace stays.
void setChannels(SpectrumText* text, std::string_view channels) {
  text->startLines(BlockOrigin::SpecFile);
  text->appendLine(std::string(channels) + "\\");
}

// `data` is taken by value because the writer appends the integration columns to it. `text` stays
// with the caller, so one block can be written several times.
std::string writeRawPoint(const std::vector<Options>& options, std::string data, SpectrumText* text,
                          size_t outputCapacity = 1 << 16) {
  SpectrumOptions settings;
  settings.writeSpectra = true;
  for (const Options& option : options) option(&settings);
  SpectrumWriter writer(settings);
  // Declared before `out`, so it is destroyed after the writer that holds its address.
  std::string written;
  BufferedWriter out(outputCapacity);
  out.attachMemory(&written);
  writer.writePointWithSpectrum(&data, text, &out);
  (void)out.flush();
  return written;
}

std::string writePoint(const std::vector<Options>& options, std::string data,
                       std::string_view channels) {
  SpectrumText text;
  setChannels(&text, channels);
  return writeRawPoint(options, std::move(data), &text);
}

// `text` is the channel text without the closing backslash, which setChannels adds. `name` serves
// only to identify a failing case.
struct LayoutCase {
  const char* name;
  std::vector<Options> options;
  std::string data;
  std::string text;
  std::string expected;
};

// Each channel's value equals its number, so an expected output shows directly which channels were
// picked.
const char kTen[] = "1 2 3 4 5 6 7 8 9 10";

// Without smoothing, channels keep their original spelling, as "010" and "15627.0" show, while
// integration parses them: "010" is octal and adds 8. Integration columns come before the channels
// and sum the smoothed values when smoothing is on (5.5 + 6 = 11.5); a range that meets no channel
// gives -1. The rows layout repeats the data part on each row and closes with an empty line, but a
// region wholly beyond the text falls back to the data part alone.
TEST(SpectrumWriter, Layouts) {
  // clang-format off
  const LayoutCase cases[] = {
      {"default", {}, "1 2", "5 6 7", "1 2\t5 6 7\n"},
      {"@A lines", {atLines}, "1 2", "5 6 7", "1 2\n@A 5 6 7\n"},
      {"rows", {rows}, "1 2", "5 6 7", "1 2\t1\t5\n1 2\t2\t6\n1 2\t3\t7\n\n"},
      {"rows with angles", {rows, angles(2, 0.5)}, "1 2", "5 6 7",
       "1 2\t-2\t5\n1 2\t0\t6\n1 2\t2\t7\n\n"},
      {"rows with default angles", {rows, angles(0, 1)}, "1 2", "5 6 7",
       "1 2\t1\t5\n1 2\t2\t6\n1 2\t3\t7\n\n"},
      {"fractional angles", {rows, angles(0, 3), region(1, 2)}, "", "5 6 7",
       "\t0.333333\t5\n\t0.666667\t6\n\n"},
      {"smoothed", {average(3)}, "1 2", "5 6 7", "1 2\t5.5 6 6.5\n"},
      {"smoothed region from 2: blank first", {average(3), region(2, 3)}, "1 2", "5 6 7",
       "1 2\t 6 6.5\n"},
      {"smoothed rows: extra TAB", {average(3), rows}, "1 2", "5 6 7",
       "1 2\t\t1\t5.5\n1 2\t\t2\t6\n1 2\t\t3\t6.5\n\n"},
      {"smoothed rows with angles: no extra TAB", {average(3), rows, angles(0, 1)}, "1 2",
       "5 6 7", "1 2\t1\t5.5\n1 2\t2\t6\n1 2\t3\t6.5\n\n"},
      {"smoothed @A", {average(3), atLines}, "1 2", "5 6 7", "1 2\n@A 5.5 6 6.5\n"},
      {"smoothed, every 4th from the middle", {average(3), every(4)}, "1 2", kTen,
       "1 2\t 2 6 9.5\n"},
      {"smoothed region beyond the end", {average(3), region(8, 20)}, "1 2", kTen,
       "1 2\t 8 9 9.5\n"},
      {"smoothed, no index: columns", {average(3), every(10)}, "1 2", "5 6 7", "1 2\t\n"},
      {"smoothed, no index: @A", {average(3), every(10), atLines}, "1 2", "5 6 7",
       "1 2\n@A \n"},
      {"smoothed, no index: rows", {average(3), every(10), rows}, "1 2", "5 6 7", "\n"},
      {"smoothed, empty spectrum", {average(2)}, "", "", "\t\n"},
      {"every 2nd", {every(2)}, "1 2", "5 6 7", "1 2\t5 7\n"},
      {"every 2nd, @A", {every(2), atLines}, "1 2", "5 6 7", "1 2\n@A 5 7\n"},
      {"every 2nd, rows", {every(2), rows}, "1 2", "5 6 7", "1 2\t1\t5\n1 2\t3\t7\n\n"},
      {"every 2nd in a region", {every(2), region(2, 7)}, "1 2", kTen, "1 2\t2 4 6\n"},
      {"every 2nd in a region, rows", {every(2), region(2, 7), rows}, "1 2", kTen,
       "1 2\t2\t2\n1 2\t4\t4\n1 2\t6\t6\n\n"},
      {"every 3rd over the end", {every(3)}, "", kTen, "\t1 4 7 10\n"},
      {"region", {region(2, 3)}, "1 2", "5 6 7", "1 2\t6 7\n"},
      {"region keeps inner whitespace", {region(2, 3)}, "1 2", "1  2\t3 4", "1 2\t2\t3\n"},
      {"region past the end", {region(3, 9)}, "1 2", "10 20 30 40 50 60", "1 2\t30 40 50 60\n"},
      {"region inside", {region(3, 5)}, "1 2", "10 20 30 40 50 60", "1 2\t30 40 50\n"},
      {"region through a trailing blank", {region(2, 5)}, "1 2", "5 6 ", "1 2\t6 \n"},
      {"region beyond the text keeps the data part", {region(8, 9)}, "1 2", "10 20 30",
       "1 2\n"},
      {"region @A", {region(2, 3), atLines}, "1 2", "5 6 7", "1 2\n@A 6 7\n"},
      {"walk beyond the text keeps the data part", {region(8, 9), rows}, "1 2", "10 20 30",
       "1 2\n"},
      {"suppressed", {region(5, 1), rows, average(3)}, "1 2", "5 6 7", "1 2\n"},
      {"integration", {integrate("1:2,3")}, "1 2", "5 6 7", "1 2\t11\t7\t5 6 7\n"},
      {"integration, suppressed", {integrate("1:2,3"), region(5, 1)}, "1 2", "5 6 7",
       "1 2\t11\t7\n"},
      {"integration of averages", {integrate("1:2,3"), average(3)}, "1 2", "5 6 7",
       "1 2\t11.5\t6.5\t5.5 6 6.5\n"},
      {"integration without channels", {integrate("9:12")}, "1 2", "5 6 7",
       "1 2\t-1\t5 6 7\n"},
      {"integration reads %i, text stays", {integrate("1")}, "1 2", "010 2", "1 2\t8\t010 2\n"},
      {"integration beyond 32 bits", {integrate("1:2")}, "1 2", "2147483647 2147483647",
       "1 2\t4294967294\t2147483647 2147483647\n"},
      {"empty block", {}, "1 2", "", "1 2\t\n"},
      {"empty block in a region keeps the data part", {region(1, 3)}, "1 2", "", "1 2\n"},
      {"empty data part", {}, "", "5 6 7", "5 6 7\n"},
      {"empty data part, region", {region(1, 3)}, "", "5 6 7", "\t5 6 7\n"},
      // In the "@A" layout an empty line would end the scan when the output is
      // read again: a point without a data part is its "@A" line alone.
      {"empty data part, @A", {atLines}, "", "5 6 7", "@A 5 6 7\n"},
      {"empty data part, @A region", {atLines, region(2, 3)}, "", "5 6 7", "@A 6 7\n"},
      {"empty data part, @A smoothed", {atLines, average(3)}, "", "5 6 7", "@A 5.5 6 6.5\n"},
      {"empty data part, @A suppressed: nothing", {atLines, region(5, 1)}, "", "5 6 7", ""},
      {"empty data part, @A region beyond the text: nothing", {atLines, region(8, 9)}, "",
       "5 6 7", ""},
      {"integration of fractions", {integrate("1:2,3,2:3")}, "1 2", "0.25 7 1.5e-3",
       "1 2\t7.25\t0.0015\t7.0015\t0.25 7 1.5e-3\n"},
      {"integration of whole reals stays %i", {integrate("1:3")}, "1 2", "15627.0 1e3 2",
       "1 2\t16629\t15627.0 1e3 2\n"},
      {"integration of fractions, big sum", {integrate("1:2")}, "1 2", "1507923.0 0.5",
       "1 2\t1.50792e+06\t1507923.0 0.5\n"},
      {"smoothed fractions", {average(2)}, "1 2", "0.5 1.5 2", "1 2\t1 1.75 2\n"},
      {"empty data part, rows", {rows}, "", "5 6", "\t1\t5\n\t2\t6\n\n"},
  };
  // clang-format on
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(writePoint(c.options, c.data, c.text), c.expected) << c.name;
  }
}

// Each layout and reduction writes a block of continuation lines, copied from
// its raw text, as it writes the same channels on one line; with an output
// buffer too small for the fast copies as well.
TEST(SpectrumWriter, BlocksOfManyLinesAsOneLine) {
  // 120 channels over 8 lines: row numbers grow from one digit to three.
  std::vector<std::string> longBlock;
  // The values run from 0 to 7 * 119 = 833, so their widths change within the block too. Only the
  // last line lacks the backslash, which ends the block.
  for (int line = 0; line < 8; ++line) {
    std::string text;
    for (int c = 0; c < 15; ++c) {
      text += ' ';
      text += std::to_string(7 * (15 * line + c));
    }
    longBlock.push_back(text + (line < 7 ? "\\" : ""));
  }
  // Besides plain blocks these hold numbers too long for 64 bits, carriage returns after the
  // backslash or at the end, lines with nothing but a backslash, an empty last line, and lines
  // longer than 64 bytes.
  const std::vector<std::vector<std::string>> blocks = {
      longBlock,
      {" 1 12345678901234567890123 3\\", " 4 98765432109876543210"},
      {" 1 2 3\\", " 4 5\\", " 6 7 8 9 10"},
      {"1\\\r", "  2  3 \\", "\t4\\", "\\", " 5 \r"},
      {"\\", " 11 12\\", ""},
      {" 100 200 300 400 500 600 700 800 900 1000 1100 1200 1300 1400 1500 1600\\",
       " 1700 1800 1900 2000 2100 2200 2300 2400 2500 2600 2700 2800 2900 3000\\", " 3100"},
  };
  // clang-format off
  const std::vector<std::vector<Options>> optionSets = {
      {},          {atLines},          {rows},          {every(2)},
      {every(3), rows}, {region(2, 4)}, {region(3, 30), atLines}, {region(2, 5), every(2)},
      {region(2, 3), rows}, {integrate("1:3,5")}, {average(3)}, {region(9, 20)},
  };
  // clang-format on
  for (const std::vector<std::string>& lines : blocks) {
    SpectrumText raw;
    raw.startLines(BlockOrigin::SpecFile);
    for (const std::string& line : lines) raw.appendLine(line);
    // A string of its own, so that the one-line reference does not depend on `raw`, which goes
    // through the writer 24 times per block (12 option sets, 2 capacities). The comparison
    // therefore also requires that writing leaves the block fit to be written again.
    const std::string channels(raw.assembled());
    for (size_t k = 0; k < optionSets.size(); ++k) {
      for (size_t capacity : {size_t{16}, size_t{1} << 16}) {
        EXPECT_EQ(writeRawPoint(optionSets[k], "1 2", &raw, capacity),
                  writePoint(optionSets[k], "1 2", channels))
            << channels << " / options " << k << " / " << capacity;
      }
    }
  }
}

// With zero channels per degree the labels are -1/0, 0/0 and 1/0. The expected text comes from the
// same divisions and "%g", because the spelling of a NaN (nan or -nan) differs between platforms.
TEST(SpectrumWriter, AnglesWithoutChannelsPerDegree) {
  char expected[64];
  double zero = 0.0;
  std::snprintf(expected, sizeof expected, "\t%g\t5\n\t%g\t6\n\t%g\t7\n\n", -1 / zero, 0 / zero,
                1 / zero);
  EXPECT_EQ(writePoint({rows, angles(2, 0)}, "", "5 6 7"), expected);
}

TEST(SpectrumWriter, WalksGoThroughEveryChannel) {
  // Walks once stopped at channel 32000 (plus the parsed count) and -PI read
  // at most 4096 channels: every channel is walked and parsed now.
  std::string text;
  for (int i = 1; i <= 40000; ++i) text += std::to_string(i) + " ";
  // Returns the number of blank-separated words and the last of them, after dropping the final
  // newline. The tab behind the empty data part is not counted as a separator.
  auto lastWords = [](const std::string& out) {
    std::string line = out.substr(0, out.size() - 1);
    return std::make_pair(std::count(line.begin(), line.end(), ' ') + 1,
                          line.substr(line.rfind(' ') + 1));
  };
  // Channels 1, 3, ..., 39999 make 20000 words. The L suffix gives the pair the type std::count
  // returns where ptrdiff_t is long.
  EXPECT_EQ(lastWords(writePoint({every(2)}, "", text)),
            std::make_pair(20000L, std::string("39999")));
  // The first sum is 40000 * 40001 / 2 = 800020000, and channel 40001 lies past the end, hence -1.
  // The suppressed region keeps the channels out of the output.
  EXPECT_EQ(writePoint({integrate("1:40000,4097,40000,40001"), region(5, 1)}, "", text),
            "\t800020000\t4097\t40000\t-1\n");
  std::string rowText = writePoint({rows}, "", text);
  // One newline for each of the 40000 rows and one for the closing empty line.
  EXPECT_EQ(std::count(rowText.begin(), rowText.end(), '\n'), 40001);
  EXPECT_EQ(rowText.substr(rowText.size() - 14), "\t40000\t40000\n\n");
}

// The columns 5 and 6 + 7 = 13 must land in the caller's own `data` string, not just in the
// output.
TEST(SpectrumWriter, IntegrationColumnsStayOnThePointLine) {
  SpectrumOptions settings;
  settings.writeSpectra = true;
  parseRangeList(&settings.integrationList, "1,2:3");
  SpectrumWriter writer(settings);
  CapturedOutput out;
  std::string data = "1 2";
  SpectrumText text;
  setChannels(&text, "5 6 7");
  writer.writePointWithSpectrum(&data, &text, out.writer());
  EXPECT_EQ(data, "1 2\t5\t13");
}

// Integration titles come first, with range ends put in ascending order (3:1 becomes MCA1:3) and
// equal ends shown once. The layout then adds MCAroi, or MCAchan and MCAint for rows; "@A" lines
// and a suppressed region add nothing.
TEST(SpectrumWriter, Titles) {
  struct Case {
    std::vector<Options> options;
    bool writeSpectra;
    std::string expected;
  } cases[] = {
      {{integrate("10:20,30")}, true, "#L H  Detector  MCA10:20  MCA30  MCAroi"},
      {{integrate("10:20,30"), rows}, true, "#L H  Detector  MCA10:20  MCA30  MCAchan  MCAint"},
      {{integrate("10:20,30"), atLines}, true, "#L H  Detector  MCA10:20  MCA30"},
      {{integrate("10:20,30"), region(5, 1)}, true, "#L H  Detector  MCA10:20  MCA30"},
      {{integrate("3:1,-2:-2"), region(0, 1), average(3), every(2), angles(1, 2)},
       true,
       "#L H  Detector  MCA1:3  MCA-2  MCAroi"},
      {{}, true, "#L H  Detector  MCAroi"},
      {{integrate("10:20")}, false, "#L H  Detector"},
  };
  for (const Case& c : cases) {
    SpectrumOptions settings;
    for (const Options& option : c.options) option(&settings);
    // Assigned after the options, so the case's own flag decides. When false, even a given
    // integration list yields no titles.
    settings.writeSpectra = c.writeSpectra;
    SpectrumWriter writer(settings);
    std::string line = "#L H  Detector";
    writer.appendSpectrumTitles(&line);
    EXPECT_EQ(line, c.expected);
  }
}

}  // namespace
