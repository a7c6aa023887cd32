/*
 * Checks which block a reader takes for a point, the text it makes of it and what stays in the
 * input. Each reader test sets the options, resets the reader, feeds any announcements and then
 * searches a small input. Tests with a separate file first write it to a scratch directory under
 * the name the reader should form, and one test checks that name format by itself.
 */
#include "spectra/spectrum_source.h"

#include <gtest/gtest.h>

#include <vector>

#include "spectra/separate_file.h"
#include "support/test_io.h"

namespace {

// Two points, each followed by three blocks, then a data line.
const char kThreeBlocks[] = "@A 10\n@A 11 \\\n 11\n@A 12\n0.5 1\n";

struct DeviceCase {
  const char* name;
  bool writeSpectra;
  int mcaDevice;
  std::vector<std::string> headerLines;
  bool found;
  std::string text;
};

// The selected position shows in the text: 0 gives 10, 1 gives 11  11 and 2 gives 12. An
// announcement that counts without naming the wanted device still moves later ones on by one; a
// line that does not count leaves them in place. Of the two blanks in 11  11, one stood before the
// backslash and the other joins the lines.
TEST(SpectrumReader, ChoosesTheBlockOfTheAnnouncedDevice) {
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
      {"spectra off", false, -1, {}, false, ""},
      {"spectra off with a device", false, 0, {"#@MCADEV 0"}, false, ""},
  };
  for (const DeviceCase& c : cases) {
    SpectrumOptions settings;
    settings.writeSpectra = c.writeSpectra;
    settings.mcaDevice = c.mcaDevice;
    SpectrumReader reader(settings);
    reader.resetScanSpectra();
    for (const std::string& line : c.headerLines) reader.noteCommentLine(line);
    TextInput input(kThreeBlocks);
    CapturedOutput messages;
    EXPECT_EQ(reader.readPointSpectrum(input.stream(), 1, 1, messages.writer()), c.found)
        << c.name;
    // When no block is taken the text must be empty, not hold a block that was passed over.
    EXPECT_EQ(reader.text(), c.text) << c.name;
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
  EXPECT_FALSE(reader.readPointSpectrum(second.stream(), 1, 1, messages.writer()));
  // This is the first announcement since the reset, so it selects position 0. Had the count
  // survived, it would select position 2 and the text would be 12.
  reader.noteCommentLine("#@MCADEV 1");
  TextInput third(kThreeBlocks);
  EXPECT_TRUE(reader.readPointSpectrum(third.stream(), 1, 2, messages.writer()));
  EXPECT_EQ(reader.text(), "10");
}

TEST(SpectrumReader, TextIsEmptiedByEverySearch) {
  SpectrumOptions settings;
  settings.writeSpectra = true;
  SpectrumReader reader(settings);
  reader.resetScanSpectra();
  CapturedOutput messages;
  TextInput input("@A 1 2\n@B 3\n");
  EXPECT_TRUE(reader.readPointSpectrum(input.stream(), 1, 1, messages.writer()));
  EXPECT_EQ(reader.text(), "1 2");
  // The input now stands at @B, which is no block, so nothing is found. The text must still be
  // emptied, because clearing comes before the first look at the input.
  EXPECT_FALSE(reader.readPointSpectrum(input.stream(), 1, 2, messages.writer()));
  EXPECT_EQ(reader.text(), "");
  EXPECT_EQ(input.rest(), "@B 3\n");
}

// Numbers are padded with zeros to at least three characters, the minus sign included: -1 gives
// -01, while -123 and 1000 are written whole. The smallest int is spelled as a subtraction because
// 2147483648 does not fit in an int.
TEST(SeparateFile, NameFormat) {
  struct Case {
    int scan;
    int point;
    const char* name;
  } cases[] = {
      {13, 2, "mca/b1_013_002.mca"},
      {1, -1, "mca/b1_001_-01.mca"},
      {-12, 0, "mca/b1_-12_000.mca"},
      {-123, 5, "mca/b1_-123_005.mca"},
      {12345, 1000, "mca/b1_12345_1000.mca"},
      {-2147483647 - 1, 0, "mca/b1_-2147483648_000.mca"},
  };
  // One string serves all the cases, so the formatter must replace its content, not add to it.
  std::string name;
  for (const Case& c : cases) {
    formatSpectrumFileName(&name, "mca/b1", c.scan, c.point);
    EXPECT_EQ(name, c.name);
  }
}

struct FileCase {
  const char* name;
  bool writeSpectra;
  std::string fileContent;
  // Tells a missing file from an empty one: neither gives a block, but only the empty one is
  // opened and noted.
  bool createFile;
  bool found;
  std::string text;
  bool noted;  // " (NAME)" written
};

// A block starts where @A is the first word of a line, with blanks allowed before it, and only the
// first such block is read. In a separate file a blank goes before every line after the first,
// even when the first is empty, so a lone backslash gives a text with a leading blank.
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
       "@AB" + std::string(300000, 'x') + " @A 4\n" + std::string(300000, '@') + "\n@A 8 9\n",
       true, true, "8 9", true},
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
    // The line does not begin with '@', so the search goes straight to the file at position 0 and
    // must leave this line unread.
    TextInput input("1 2\n");
    CapturedOutput messages;
    // Point 2 looks for the file ending in 001, since the name uses the point number less one.
    EXPECT_EQ(reader.readPointSpectrum(input.stream(), 3, 2, messages.writer()), c.found)
        << c.name;
    EXPECT_EQ(reader.text(), c.text) << c.name;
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
  EXPECT_TRUE(reader.readPointSpectrum(input.stream(), 1, 1, messages.writer()));
  EXPECT_EQ(reader.text(), "50 60");
  EXPECT_EQ(input.rest(), "2 3\n");
  // A line beginning with '@' that is no block ends the search before the file.
  TextInput other("@B\n");
  EXPECT_FALSE(reader.readPointSpectrum(other.stream(), 1, 1, messages.writer()));
  // The messages of both searches gather here, so a single note shows that the second one did not
  // open the file.
  EXPECT_EQ(messages.text(), " (" + dir.path() + "/p_001_000.mca)");
}

}  // namespace
