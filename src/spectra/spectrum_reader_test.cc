/*
 * Feeds short spec-file texts and small -PM files to SpectrumReader and compares the returned
 * flag, the assembled text and what is left in the input. The tests follow the reader's own order
 * of calls: reset, header lines, then blocks, in the usual or the spectrum-first order. Messages
 * are captured too, because the note on an opened file shows whether the file was consulted at
 * all. One test checks the file names by themselves.
 */
#include "spectra/spectrum_reader.h"

#include <gtest/gtest.h>

#include <vector>

#include "spectra/separate_file.h"
#include "support/test_io.h"

namespace {

// Two points, each followed by three blocks, then a data line.
const char kThreeBlocks[] = "@A 10\n@A 11 \\\n 11\n@A 12\n0.5 1\n";

// One row: the options, the header lines noted before reading, and the flag and text expected from
// one search over kThreeBlocks.
struct DeviceCase {
  const char* name;
  bool writeSpectra;
  int mcaDevice;
  std::vector<std::string> headerLines;
  bool found;
  std::string text;
};

// Positions count accepted announcement lines, not device numbers. In "third position" the bare
// "#@MCADEV" adds nothing, so device 7 follows devices 0 and 3, has position 2 and takes "12". In
// "beyond the blocks of the point" device 0 has position 3, but the blocks end at position 2, so
// none is taken. The two blanks in "11  11" both come from the input, one before the backslash and
// one at the start of the continuation line.
TEST(SpectrumReader, ChoosesTheBlockOfTheAnnouncedDevice) {
  // clang-format off
  const DeviceCase cases[] = {
      {"no device: first block", true, -1, {}, true, "10"},
      {"announcements ignored without a device", true, -1, {"#@MCADEV 1"}, true, "10"},
      {"second of two devices", true, 1, {"#@MCADEV 0", "#@MCADEV 1"}, true, "11  11"},
      {"only device announced", true, 1, {"#@MCADEV 1"}, true, "10"},
      {"device not announced", true, 2, {"#@MCADEV 0", "#@MCADEV 1"}, false, ""},
      {"third position", true, 7, {"#@MCADEV 0", "#@MCADEV", "#@MCADEV 3", "#@MCADEV 7"}, true,
       "12"},
      {"last announcement wins", true, 4, {"#@MCADEV 4", "#@MCADEV 4"}, true, "11  11"},
      {"two digits", true, 12, {"#@MCADEV 1", "#@MCADEV 12"}, true, "11  11"},
      {"third digit ignored", true, 12, {"#@MCADEV 123"}, true, "10"},
      {"nine characters are not counted", true, 5, {"#@MCADEV ", "#@MCADEV 5"}, true, "10"},
      {"two blanks are counted, no device", true, 5, {"#@MCADEV  5", "#@MCADEV 5"}, true,
       "11  11"},
      {"any byte counts as the first digit", true, 5, {"#@MCADEV \r"}, false, ""},
      {"other comment lines", true, 0, {"#@MCA 0", "#C @MCADEV 0", "#@MCADEV 0"}, true, "10"},
      {"beyond the blocks of the point", true, 0, {"#@MCADEV 3", "#@MCADEV 3", "#@MCADEV 3",
                                                     "#@MCADEV 0"}, false, ""},
      {"Sardana device lines", true, 1, {"#@DET_0 spec", "#@DET_1 specM"}, true, "11  11"},
      {"device lines mixed", true, 3, {"#@MCADEV 0", "#@DET_1 x", "#@DET_3\tref"}, true, "12"},
      {"device line without a name", true, 0, {"#@DET_1 x", "#@DET_0"}, true, "11  11"},
      {"more digits", true, 123, {"#@DET_0 a", "#@DET_123 b"}, true, "11  11"},
      {"no device line", true, 1, {"#@DET_ 1", "#@DET_1x", "#@DET1 a", "#@DET_1 y"}, true,
       "10"},
      {"spectra off", false, -1, {}, false, ""},
      {"spectra off with a device", false, 0, {"#@MCADEV 0"}, false, ""},
  };
  // clang-format on
  for (const DeviceCase& c : cases) {
    // Declared before the reader, which keeps a reference to it.
    SpectrumOptions settings;
    settings.writeSpectra = c.writeSpectra;
    settings.mcaDevice = c.mcaDevice;
    SpectrumReader reader(settings);
    reader.resetScanSpectra();
    for (const std::string& line : c.headerLines) reader.noteCommentLine(line);
    TextInput input(kThreeBlocks);
    CapturedOutput messages;
    EXPECT_EQ(reader.readPointSpectrum(input.stream(), 1, 1, messages.writer()), c.found) << c.name;
    EXPECT_EQ(reader.text().assembled(), c.text) << c.name;
    EXPECT_EQ(input.rest(), "0.5 1\n") << c.name;  // every block consumed
  }
}

TEST(SpectrumReader, ResetForgetsAnnouncements) {
  SpectrumOptions settings;
  settings.writeSpectra = true;
  settings.mcaDevice = 1;
  SpectrumReader reader(settings);
  reader.resetScanSpectra();
  reader.noteCommentLine("#@MCADEV 0");
  reader.noteCommentLine("#@MCADEV 1");
  reader.resetScanSpectra();
  CapturedOutput messages;
  TextInput second(kThreeBlocks);
  // The reset leaves the chosen device without a position, so all three blocks are passed over.
  EXPECT_FALSE(reader.readPointSpectrum(second.stream(), 1, 1, messages.writer()));
  reader.noteCommentLine("#@MCADEV 1");
  TextInput third(kThreeBlocks);
  EXPECT_TRUE(reader.readPointSpectrum(third.stream(), 1, 2, messages.writer()));
  // Device 1 is now the first announcement and takes block 0. Had the count of 2 survived the
  // reset, its position would be 2 and the text "12".
  EXPECT_EQ(reader.text().assembled(), "10");
}

TEST(SpectrumReader, TextIsEmptiedByEverySearch) {
  SpectrumOptions settings;
  settings.writeSpectra = true;
  SpectrumReader reader(settings);
  reader.resetScanSpectra();
  CapturedOutput messages;
  TextInput input("@A 1 2\n@B 3\n");
  EXPECT_TRUE(reader.readPointSpectrum(input.stream(), 1, 1, messages.writer()));
  EXPECT_EQ(reader.text().assembled(), "1 2");
  // No "#@B" line announced "@B", so it begins no block and stays in the input. The text is empty
  // because the search clears it before reading; otherwise "1 2" would still be there.
  EXPECT_FALSE(reader.readPointSpectrum(input.stream(), 1, 2, messages.writer()));
  EXPECT_EQ(reader.text().assembled(), "");
  EXPECT_EQ(input.rest(), "@B 3\n");
}

// Numbers are padded with zeros to three characters, the sign included, so -1 gives "-01"; longer
// ones are written whole. The smallest int is among the cases because negating it would overflow.
// The point number goes into the name as given, without the subtraction that the reader makes.
TEST(SeparateFile, NameFormat) {
  struct Case {
    int scan;
    int point;
    const char* name;
  } cases[] = {
      {13, 2, "mca/b1_013_002.mca"},          {1, -1, "mca/b1_001_-01.mca"},
      {-12, 0, "mca/b1_-12_000.mca"},         {-123, 5, "mca/b1_-123_005.mca"},
      {12345, 1000, "mca/b1_12345_1000.mca"}, {-2147483647 - 1, 0, "mca/b1_-2147483648_000.mca"},
  };
  std::string name;
  for (const Case& c : cases) {
    formatSpectrumFileName(&name, "mca/b1", c.scan, c.point);
    EXPECT_EQ(name, c.name);
  }
}

// `found` and `text` are separate expectations because a block may be empty: "@A" at the end of
// the file is found with no text. `noted` follows the opening of the file, not the finding of a
// block.
struct FileCase {
  const char* name;
  bool writeSpectra;
  std::string fileContent;
  bool createFile;
  bool found;
  std::string text;
  bool noted;  // " (NAME)" written
};

// "@A" counts only as the first word of a line: blanks may precede it, but "x @A 6" and "@A1 5"
// are passed over. A continuation is joined with a blank here, so "1 2" and "3" give "1 2 3"
// although the file has no blank between them.
TEST(SpectrumReader, SeparateFiles) {
  const FileCase cases[] = {
      {"missing file", true, "", false, false, "", false},
      {"block found", true, "#F x\n#S 3\n @A 1 2\\\r\n3\r\n@A 9\n", true, true, "1 2 3", true},
      {"word @A only", true, "@A1 5\nx @A 6\n@A\t7 \n", true, true, "7", true},
      {"backslash alone gets a leading blank", true, "@A \\\n1 2\n", true, true, " 1 2", true},
      {"no @A word", true, "@A1 2\n#L x\n", true, false, "", true},
      {"empty file", true, "", true, false, "", true},
      {"@A at the end of the file", true, "@A", true, true, "", true},
      {"long words before the block", true,
       "@AB" + std::string(300000, 'x') + " @A 4\n" + std::string(300000, '@') + "\n@A 8 9\n", true,
       true, "8 9", true},
      {"spectra off: consulted and passed over", false, "@A 1\n", true, false, "", true},
  };
  for (const FileCase& c : cases) {
    ScratchDir dir;
    if (c.createFile) dir.write("PREFIX_003_001.mca", c.fileContent);
    SpectrumOptions settings;
    settings.writeSpectra = c.writeSpectra;
    settings.mcaFilePrefix = dir.path() + "/PREFIX";
    SpectrumReader reader(settings);
    reader.resetScanSpectra();
    // The line does not begin with '@', so the search goes straight to the file; the line must
    // still be there afterwards.
    TextInput input("1 2\n");
    CapturedOutput messages;
    // Point 2 of scan 3 asks for file number 1, hence the name ending in "_003_001.mca".
    EXPECT_EQ(reader.readPointSpectrum(input.stream(), 3, 2, messages.writer()), c.found) << c.name;
    EXPECT_EQ(reader.text().assembled(), c.text) << c.name;
    std::string note = c.noted ? " (" + dir.path() + "/PREFIX_003_001.mca)" : "";
    EXPECT_EQ(messages.text(), note) << c.name;
    EXPECT_EQ(input.rest(), "1 2\n") << c.name;
  }
}

TEST(SpectrumReader, SeparateFileCountsAfterSpecFileBlocks) {
  ScratchDir dir;
  dir.write("p_001_000.mca", "@A 50 60\n");
  SpectrumOptions settings;
  settings.writeSpectra = true;
  settings.mcaDevice = 1;
  settings.mcaFilePrefix = dir.path() + "/p";
  SpectrumReader reader(settings);
  reader.resetScanSpectra();
  reader.noteCommentLine("#@MCADEV 0");
  reader.noteCommentLine("#@MCADEV 1");
  CapturedOutput messages;
  // One spec-file block (device 0), then the file (device 1).
  TextInput input("@A 1 2\n2 3\n");
  // The spec-file block has position 0 and is passed over, then the file has position 1, which is
  // that of device 1.
  EXPECT_TRUE(reader.readPointSpectrum(input.stream(), 1, 1, messages.writer()));
  EXPECT_EQ(reader.text().assembled(), "50 60");
  EXPECT_EQ(input.rest(), "2 3\n");
  // A line beginning with '@' that is no block ends the search before the file.
  TextInput other("@B\n");
  EXPECT_FALSE(reader.readPointSpectrum(other.stream(), 1, 1, messages.writer()));
  const std::string note = " (" + dir.path() + "/p_001_000.mca)";
  // The name appears once, from the first search; the second ended at "@B" without opening the
  // file.
  EXPECT_EQ(messages.text(), note);
  // Spectrum-first order: the file comes after the blocks before the data line.
  reader.resetScanSpectra();
  // Announced again because the reset forgot both devices; without a position for device 1 the
  // file would not be taken.
  reader.noteCommentLine("#@MCADEV 0");
  reader.noteCommentLine("#@MCADEV 1");
  TextInput first("@A 1 2\n0\n");
  // The result is not needed: the block at position 0 belongs to device 0, so nothing is pending,
  // but it still moves the file to position 1.
  reader.collectPendingBlocks(first.stream());
  EXPECT_TRUE(reader.takePendingSpectrum(1, 1, messages.writer()));
  EXPECT_EQ(reader.text().assembled(), "50 60");
  EXPECT_EQ(messages.text(), note + note);
}

// Spectrum-first order: the blocks before a data line belong to it.
TEST(SpectrumReader, SpectrumFirstOrder) {
  struct Case {
    const char* name;
    int mcaDevice;
    std::vector<std::string> found;  // text per data line, "-" for none
  } cases[] = {
      {"first block of each point", -1, {"1", "3", "-"}},
      {"second block, counted over a comment line", 1, {"2", "4", "-"}},
      {"no third block", 2, {"-", "-", "-"}},
  };
  for (const Case& c : cases) {
    SpectrumOptions settings;
    settings.writeSpectra = true;
    settings.mcaDevice = c.mcaDevice;
    SpectrumReader reader(settings);
    reader.resetScanSpectra();
    reader.noteCommentLine("#@DET_0 a");
    reader.noteCommentLine("#@DET_1 b");
    reader.noteCommentLine("#@DET_2 c");
    CapturedOutput messages;
    // Data line "0" owns blocks 1 and 2, line "1" owns 3 and 4 despite the comment between them,
    // line "2" owns none, and block 5 comes after the last data line.
    TextInput input("@A 1\n@A 2\n0\n@A 3\n#C x\n@A 4\n1\n2\n@A 5\n");
    std::string_view line;
    EXPECT_FALSE(reader.spectrumFirst());
    std::vector<std::string> texts;
    reader.collectPendingBlocks(input.stream());
    EXPECT_TRUE(reader.spectrumFirst()) << c.name;
    for (int point = 1; point <= 3; ++point) {
      // Stops at the data line. After each comment line the blocks behind it join the same pending
      // point, so "@A 4" gets position 1 and not 0.
      while (input.stream()->readLine(&line) && line[0] == '#') {
        reader.collectPendingBlocks(input.stream());
      }
      bool found = reader.takePendingSpectrum(1, point, messages.writer());
      // Copied into a string, because the next collecting call clears or replaces the text.
      texts.push_back(found ? std::string(reader.text().assembled()) : "-");
      reader.collectPendingBlocks(input.stream());
    }
    EXPECT_EQ(texts, c.found) << c.name;
    // The block after the last data line is held, for no point.
    EXPECT_EQ(reader.hasPendingSpectrum(), c.mcaDevice == -1) << c.name;
    EXPECT_EQ(input.rest(), "") << c.name;
    reader.resetScanSpectra();
    EXPECT_FALSE(reader.spectrumFirst());
    EXPECT_FALSE(reader.hasPendingSpectrum());
  }
}

TEST(SpectrumReader, AnnouncedDeviceLinesAreBlocks) {
  SpectrumOptions settings;
  settings.writeSpectra = true;
  SpectrumReader reader(settings);
  reader.resetScanSpectra();
  reader.noteCommentLine("#@mca1 %25C");
  CapturedOutput messages;
  TextInput input("@mca1 1 2\\\n 3\n@A 4\n@mca2 5\n");
  // The first block is taken, as no device is chosen. "@A 4" is read as a second block and passed
  // over, while "@mca2", which no header line announced, ends the search.
  EXPECT_TRUE(reader.readPointSpectrum(input.stream(), 1, 1, messages.writer()));
  EXPECT_EQ(reader.text().assembled(), "1 2 3");
  EXPECT_EQ(input.rest(), "@mca2 5\n");
  // Forgotten at the next scan.
  reader.resetScanSpectra();
  TextInput next("@mca1 1\n");
  EXPECT_FALSE(reader.readPointSpectrum(next.stream(), 1, 1, messages.writer()));
  EXPECT_EQ(next.rest(), "@mca1 1\n");
}

}  // namespace
