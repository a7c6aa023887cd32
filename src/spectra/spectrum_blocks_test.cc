/*
 * Checks how spectrum blocks are found, taken, skipped and joined, and which announced names begin
 * a block. The block tests run a reader over in-memory input and then compare the assembled text,
 * the input left over and the reported next byte, so a block that ends too early or too late shows
 * up. One case table serves both taking and skipping, which keeps the two in agreement on where a
 * block ends.
 */
#include "spectra/spectrum_blocks.h"

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

// The expected text is the assembled one: whitespace at both ends is mostly gone and a backslash
// has become a blank if another line follows it. So 1 followed by an empty continuation line gives
// "1 " with its blank, while a backslash at the end of the input adds nothing.
struct BlockCase {
  const char* name;
  std::string input;
  BlockResult result;
  std::string text;  // of a taken block
  std::string rest;  // what the driver reads next
};

const BlockCase kSpecFileCases[] = {
    {"one line", "@A 1 2 3\n7 8\n", BlockResult::BlockRead, "1 2 3", "7 8\n"},
    {"values right after @A", "@A12 13\n", BlockResult::BlockRead, "12 13", ""},
    {"continuation without blank", "@A 1 2 3\\\n4 5\nx\n", BlockResult::BlockRead, "1 2 3 4 5",
     "x\n"},
    {"continuation keeps blanks before backslash", "@A 1 2 3 \\\n  4 5\n", BlockResult::BlockRead,
     "1 2 3  4 5", ""},
    {"blank after backslash ends the block", "@A 1 2 \\ \n4 5\n", BlockResult::BlockRead, "1 2 \\",
     "4 5\n"},
    {"CR LF", "@A 1 2\r\n3\r\n", BlockResult::BlockRead, "1 2", "3\r\n"},
    {"backslash before CR LF continues", "@A 1\\\r\n2 \r\n\r\n", BlockResult::BlockRead, "1 2",
     "\r\n"},
    {"trailing whitespace of last line", "@A 1 2 \t\v\n", BlockResult::BlockRead, "1 2", ""},
    {"empty block", "@A\n1\n", BlockResult::BlockRead, "", "1\n"},
    {"backslash alone, then values", "@A \\\n1 2\n", BlockResult::BlockRead, "1 2", ""},
    {"empty continuation line ends the block", "@A 1\\\n\n9\n", BlockResult::BlockRead, "1 ",
     "9\n"},
    {"end of input inside the block", "@A 1 2\\", BlockResult::BlockRead, "1 2", ""},
    {"last line without line feed", "@A 5 6", BlockResult::BlockRead, "5 6", ""},
    {"@B is no block", "@B 1 2\n", BlockResult::NoBlock, "", "@B 1 2\n"},
    {"@ alone is no block", "@\n", BlockResult::NoBlock, "", "@\n"},
};

// Input buffers of these sizes take the blocks above both ways: as views
// into the buffer (the block and the byte after it are in it) and copied
// line by line (they are not).
const size_t kCapacities[] = {4, 16, 64, 1 << 16};

TEST(SpectrumBlocks, TakenSpecFileBlocks) {
  for (size_t capacity : kCapacities) {
    for (const BlockCase& c : kSpecFileCases) {
      TextInput input(c.input, capacity);
      SpectrumText text;
      int next = 0;
      // No names are announced here, so only lines beginning with "@A" are blocks and "@B" must be
      // left in the input.
      EXPECT_EQ(readSpecFileBlock(input.stream(), SpectrumLineNames(), true, &text, &next),
                c.result)
          << c.name << " / " << capacity;
      // Where no block is found the expected text is empty, which also shows that nothing was put
      // into the text.
      EXPECT_EQ(text.assembled(), c.text) << c.name << " / " << capacity;
      EXPECT_EQ(input.rest(), c.rest) << c.name << " / " << capacity;
      // The byte is compared as unsigned, so that no byte value can be confused with the -1 that
      // marks the end of the input.
      EXPECT_EQ(next, c.rest.empty() ? -1 : static_cast<unsigned char>(c.rest[0])) << c.name;
    }
  }
}

// Passed over, a block ends where a taken one does, whether its end is found
// in the buffer or line by line, and the text taken before stays.
TEST(SpectrumBlocks, SkippedBlocksConsumeTheSameLines) {
  for (size_t capacity : kCapacities) {
    for (const BlockCase& c : kSpecFileCases) {
      TextInput input(c.input, capacity);
      SpectrumText text;
      // The text is filled beforehand so that a skip which cleared or overwrote it would be
      // noticed.
      text.startLines(BlockOrigin::SpecFile);
      text.appendLine("kept");
      BlockResult expected =
          c.result == BlockResult::NoBlock ? BlockResult::NoBlock : BlockResult::BlockSkipped;
      int next = 0;
      EXPECT_EQ(readSpecFileBlock(input.stream(), SpectrumLineNames(), false, &text, &next),
                expected)
          << c.name << " / " << capacity;
      EXPECT_EQ(text.assembled(), "kept") << c.name << " / " << capacity;
      EXPECT_EQ(input.rest(), c.rest) << c.name << " / " << capacity;
      EXPECT_EQ(next, c.rest.empty() ? -1 : static_cast<unsigned char>(c.rest[0])) << c.name;
    }
  }
}

TEST(SpectrumBlocks, ViewedBlockSurvivesReadingOnOnceKept) {
  // The buffer is far larger than the input, so both blocks can be taken as views rather than
  // copied.
  TextInput input("@A 1 2\\\n 3\n@A 9\\\n 8\nrest\n", 1 << 16);
  SpectrumText text;
  int next = 0;
  ASSERT_EQ(readSpecFileBlock(input.stream(), SpectrumLineNames(), true, &text, &next),
            BlockResult::BlockRead);
  EXPECT_EQ(next, '@');
  // Must come before the next read, since a view lives only until the next reading call on the
  // input.
  text.keep();
  SpectrumText other;
  ASSERT_EQ(readSpecFileBlock(input.stream(), SpectrumLineNames(), true, &other, &next),
            BlockResult::BlockRead);
  std::string_view rest;
  ASSERT_TRUE(input.stream()->readLine(&rest));
  EXPECT_EQ(rest, "rest");
  EXPECT_EQ(text.assembled(), "1 2 3");
  EXPECT_EQ(other.assembled(), "9 8");
}

// The same pieces are joined under both origins. After an empty first piece, a spec file block
// drops the separator and a separate file block keeps it as a leading blank. Once a value has been
// written the two agree: "1 ", an empty piece and "2" are joined by two separators, giving three
// blanks in all.
TEST(SpectrumBlocks, SeparatorsFollowTheOrigin) {
  struct Case {
    std::string firstPiece;
    std::string lines;
    BlockOrigin origin;
    std::string text;
  } cases[] = {
      {"\\", "1 2\n", BlockOrigin::SpecFile, "1 2"},
      {"\\", "1 2\n", BlockOrigin::SeparateFile, " 1 2"},
      {" 1 \\", "\\\n 2\n", BlockOrigin::SpecFile, "1   2"},
      {" 1 \\", "\\\n 2\n", BlockOrigin::SeparateFile, "1   2"},
      {"", "", BlockOrigin::SeparateFile, ""},
  };
  for (const Case& c : cases) {
    // The input holds only the continuation lines, because the first piece is passed on its own.
    TextInput input(c.lines);
    SpectrumText text;
    copyBlockLines(input.stream(), c.firstPiece, c.origin, &text);
    EXPECT_EQ(text.assembled(), c.text) << c.firstPiece << " / " << c.lines;
  }
}

TEST(SpectrumBlocks, LongLinesAreTakenWhole) {
  std::string values;
  // 40000 times three bytes and the closing 7 make lines of 120,001 bytes. Ending on a digit
  // leaves the backslash as the only source of the blank between the two halves.
  for (int i = 0; i < 40000; ++i) values += "12 ";
  values += "7";
  TextInput input("@A " + values + "\\\n" + values + "\nnext\n");
  SpectrumText text;
  int next = 0;
  ASSERT_EQ(readSpecFileBlock(input.stream(), SpectrumLineNames(), true, &text, &next),
            BlockResult::BlockRead);
  EXPECT_EQ(text.assembled(), values + " " + values);
  EXPECT_EQ(input.rest(), "next\n");
}

// The second announcement of mca1 has to be harmless, and the malformed ones must leave no name
// behind. "@A1 5" gives 3 while A1 is announced and falls back to the 2 of "@A" after clear(),
// whereas "@mca1" alone gives 0 because no blank or tab follows the name.
TEST(SpectrumLineNames, AnnouncementsAndBlockLines) {
  SpectrumLineNames names;
  for (const char* line :
       {"#@mca1 %25C", "#@xia 16C", "#@A1\t%16C ", "#@mca1 %4C",
        // no announcement: not a channel format, or no name
        "#@CHANN 2048 0 2047 1", "#@CALIB 0 0.01 0", "#@MCADEV 1", "#@DET_0 spec", "#@ROI x 1 2",
        "#@bad %C", "#@bad C", "#@bad 16Cx", "#@bad %%16C", "#@bad", "#@ 16C", "#L x 16C"}) {
    names.noteHeaderLine(line);
  }
  struct Case {
    const char* line;
    size_t prefix;
  } cases[] = {
      {"@mca1 1 2", 5}, {"@mca1\t1", 5}, {"@xia 3", 4}, {"@A1 5", 3},    {"@A 1", 2},
      {"@AB 1", 2},     {"@A", 2},       {"@mca1", 0},  {"@mca1x 1", 0}, {"@mca 1", 0},
      {"@bad 1", 0},    {"@CHANN 1", 0}, {"@B 1", 0},   {"mca1 1", 0},   {"", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(names.blockPrefix(c.line), c.prefix) << c.line;
  names.clear();
  EXPECT_EQ(names.blockPrefix("@mca1 1 2"), 0u);
  EXPECT_EQ(names.blockPrefix("@A1 5"), 2u);
}

// A scan may announce very many devices: each announcement and each block
// line costs one look-up (a linear search made 200,000 names take minutes).
TEST(SpectrumLineNames, ManyNames) {
  SpectrumLineNames names;
  constexpr int kNames = 200000;
  for (int i = 0; i < kNames; ++i) names.noteHeaderLine("#@d" + std::to_string(i) + " %16C");
  // Stepping by 997 samples 201 names spread over the whole range, from 0 to 199400.
  for (int i = 0; i < kNames; i += 997) {
    const std::string name = "@d" + std::to_string(i);
    EXPECT_EQ(names.blockPrefix(name + " 1 2"), name.size()) << name;
    // The whole first word is looked up, so an announced name with one more letter must not match
    // by its beginning.
    EXPECT_EQ(names.blockPrefix(name + "x 1"), 0u) << name;
  }
  // Announced numbers end at 199999, so this one is the first that was never announced.
  EXPECT_EQ(names.blockPrefix("@d" + std::to_string(kNames) + " 1"), 0u);
}

}  // namespace
