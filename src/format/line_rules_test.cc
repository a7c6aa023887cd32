#include "format/line_rules.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// The line rules side by side: each row is a line and what every rule says
// of it, so that a line one rule takes and another does not is seen at once.
// may: mayStartScan; search: searchStartsScanOn; scan: startsScan; header:
// startsFileHeader; ends: endsScanBody.
TEST(LineRules, ScanStartsHeadersAndBodyEnds) {
  struct Case {
    const char* line;
    bool may, search, scan, header, ends;
  };
  // clang-format off
  const Case cases[] = {
      // line                        may    search scan   header ends
      {"#S 2  ascan  th 0 1 10 1",     true,  true,  true,  false, true},
      {"#S\t1 ascan",                  true,  true,  true,  false, true},  // a tab after "#S"
      {"  #S 1  ascan",                true,  true,  true,  false, true},  // indented
      {"#S -7",                        true,  true,  true,  false, true},
      {"#S +7",                        true,  true,  true,  false, true},
      {"#S\t12abc",                    true,  true,  true,  false, true},  // the number as "%d" reads it
      {"#S 2147483647",                true,  true,  true,  false, true},
      {"#S -2147483648",               true,  true,  true,  false, true},
      {"#S 2147483648",                true,  false, false, false, false},  // beyond the int range
      {"#S 99999999999",               true,  false, false, false, false},
      {"#S",                           true,  false, false, false, false},  // the search reads on
      {"#S  ",                         true,  false, false, false, false},
      {"#S abc",                       true,  false, false, false, false},
      {"#S - 1",                       true,  false, false, false, false},
      {"#S12 x",                       true,  false, false, false, false},
      {"#Syyy #S 5 a",                 true,  true,  false, false, false},  // the search finds scan 5
      {"#Sx 1",                        true,  false, false, false, false},
      {"#S12 #S 3 b",                  true,  true,  false, false, false},
      {"#S #S 4",                      true,  true,  false, false, false},
      {"#S1 not a scan",               true,  false, false, false, false},  // "not" ends the search's line
      {"#S x #S 4",                    true,  false, false, false, false},
      {"#S12 #S",                      true,  false, false, false, false},  // a number on the next line: not seen
      {"#C #S 2",                      false, false, false, false, false},  // "#S" begins the line
      {"x #S 2",                       false, false, false, false, false},
      {"#F newfile.spec",              false, false, false, true,  true},
      {"#E 1447297529",                false, false, false, true,  true},
      {"#EOF",                         false, false, false, true,  true},
      {"#F",                           false, false, false, true,  true},
      {" #F x",                        false, false, false, false, false},  // a header line begins the line
      {"#O0 th  tth",                  false, false, false, false, false},
      {"1 2 3",                        false, false, false, false, false},
      {"",                             false, false, false, false, false},  // ends a body, belongs to it
  };
  // clang-format on
  for (const Case& c : cases) {
    EXPECT_EQ(mayStartScan(c.line), c.may) << c.line;
    EXPECT_EQ(searchStartsScanOn(c.line), c.search) << c.line;
    EXPECT_EQ(startsScan(c.line), c.scan) << c.line;
    EXPECT_EQ(startsFileHeader(c.line), c.header) << c.line;
    EXPECT_EQ(endsScanBody(c.line), c.ends) << c.line;
  }
}

TEST(LineRules, ScanNumberFollowsTheWord) {
  struct Case {
    const char* rest;
    bool follows;
  };
  const Case cases[] = {
      {" 1", true}, {"\t\t12 x", true}, {" 0", true},  {" -0", true},  {"1", false},
      {"", false},  {" ", false},       {" +", false}, {" x1", false},
  };
  for (const Case& c : cases) EXPECT_EQ(scanNumberFollows(c.rest), c.follows) << c.rest;
}

TEST(LineRules, MotorRows) {
  struct Case {
    const char* line;
    char letter;
    bool ok;
    int row, digits;
    bool nameRow;  // startsMotorNameRow
  };
  // clang-format off
  const Case cases[] = {
      {"#O0 Two Theta  Theta", 'O', true,  0,  1, true},
      {"#O12 Chi",             'O', true,  12, 2, true},
      {"#O99",                 'O', true,  99, 2, true},
      {"#O123 x",              'O', true,  12, 2, true},   // a third digit is not read
      {"#O7x",                 'O', true,  7,  1, true},
      {"#o0 tth th",           'o', true,  0,  1, false},
      {"#P3 1.5 2",            'P', true,  3,  1, false},
      {"#O0 a",                'P', false, 0,  0, true},   // another letter
      {"#Ox0 a",               'O', false, 0,  0, false},
      {"#O 1",                 'O', false, 0,  0, false},
      {"#O",                   'O', false, 0,  0, false},
      {" #O0 a",               'O', false, 0,  0, false},
  };
  // clang-format on
  for (const Case& c : cases) {
    int row = -1, digits = -1;
    EXPECT_EQ(motorRow(c.line, c.letter, &row, &digits), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(row, c.row) << c.line;
      EXPECT_EQ(digits, c.digits) << c.line;
    }
    EXPECT_EQ(startsMotorNameRow(c.line), c.nameRow) << c.line;
  }
  int row, digits;
  EXPECT_FALSE(readMotorRow("", &row, &digits));
  EXPECT_FALSE(readMotorRow(" 1", &row, &digits));
}

TEST(LineRules, DeviceAnnouncements) {
  struct Case {
    const char* line;
    bool ok;
    int device;
  };
  const Case cases[] = {
      {"#@MCADEV 1", true, 1},
      {"#@MCADEV 12", true, 12},
      {"#@MCADEV 123", true, 12},       // one or two digits
      {"#@MCADEV x", true, 'x' - '0'},  // the first byte is taken as it stands
      {"#@MCADEV ", false, 0},
      {"#@MCADEV1", false, 0},
      {"#@DET_0 mca_0", true, 0},
      {"#@DET_17", true, 17},
      {"#@DET_3\tname", true, 3},
      {"#@DET_123456789012 x", true, 123456789},  // no digit is added past 10^8
      {"#@DET_3x name", false, 0},
      {"#@DET_ name", false, 0},
      {"#@MCA %16C", false, 0},
      {"@MCADEV 1", false, 0},
  };
  for (const Case& c : cases) {
    int device = -1;
    EXPECT_EQ(deviceAnnouncement(c.line, &device), c.ok) << c.line;
    if (c.ok) {
      EXPECT_EQ(device, c.device) << c.line;
    }
  }
}

TEST(LineRules, SpectrumNameAnnouncementsAndChannelFormats) {
  struct Case {
    const char* line;
    const char* name;  // nullptr: no announcement
  };
  const Case cases[] = {
      {"#@MCA %16C", "MCA"},    {"#@CCD_A 1024C", "CCD_A"},
      {"#@A %25C", "A"},        {"#@B\t%8C trailing words", "B"},
      {"#@MCA", nullptr},       {"#@MCA %16", nullptr},
      {"#@MCA %C", nullptr},    {"#@MCA 16Cx", nullptr},
      {"#@MCA %%16C", nullptr}, {"#@CHANN 2048 0 2047 1", nullptr},
      {"#@ %16C", nullptr},     {"#C %16C", nullptr},
  };
  for (const Case& c : cases) {
    std::string_view name;
    EXPECT_EQ(spectrumNameAnnouncement(c.line, &name), c.name != nullptr) << c.line;
    if (c.name != nullptr) {
      EXPECT_EQ(name, c.name) << c.line;
    }
  }
  EXPECT_TRUE(isChannelFormat("%25C"));
  EXPECT_TRUE(isChannelFormat("16C"));
  EXPECT_FALSE(isChannelFormat("C"));
  EXPECT_FALSE(isChannelFormat("%16c"));
  EXPECT_FALSE(isChannelFormat(""));
}

TEST(LineRules, LabelLines) {
  EXPECT_TRUE(isLabelLine("#L H  K  L  Epoch  Det"));
  EXPECT_TRUE(isLabelLine("#L"));
  EXPECT_FALSE(isLabelLine(" #L a  b"));
  EXPECT_FALSE(isLabelLine("#l a"));
  EXPECT_FALSE(isLabelLine("L a"));
}

TEST(LineRules, DataLinesBeginWithANumberWord) {
  struct Case {
    const char* line;
    bool data;
  };
  // clang-format off
  const Case cases[] = {
      {"1 2 3", true},          {"-0.5 1", true},        {"+3", true},
      {".5 1", true},           {"5. 1", true},          {"1e3 2", true},
      {"1E-03", true},          {"2.5e+10\t7", true},    {"  12  3", true},
      {"\t7", true},            {"nan 1", true},         {"NaN", true},
      {"-nan 2", true},         {"nan(0x1) 1", true},    {"inf 1", true},
      {"-Inf", true},           {"INFINITY 2", true},    {"0x1A 2", true},
      {"0x1.8p3", true},        {"0X.8", true},          {"None 1 2", true},
      {"1\r", true},
      // A wrapped comment line, and other words that are no number.
      {"spectrum data is saved at 20March2018.spm3.", false},
      {"20March2018 x", false}, {"12abc", false},        {"1,2,3", false},
      {"1e", false},            {"1e+", false},          {"e5", false},
      {".", false},             {"-", false},            {"+.e1", false},
      {"..5", false},           {"1.2.3", false},        {"0x", false},
      {"0xg", false},           {"0x1e+3", false},       {"infinite", false},
      {"Information 3", false}, {"nano 3", false},       {"nan(", false},
      {"nan(a b)", false},      {"none 1", false},       {"NONE", false},
      {"Nonesuch", false},      {"@A 1 2", false},       {"#C 1", false},
      {"", false},              {"   ", false},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(isDataLine(c.line), c.data) << c.line;
}

// isDataLine agrees with strtod wherever strtod reads the whole word.
TEST(LineRules, DataLineWordsAreWhatStrtodReadsWhole) {
  const char* words[] = {"1",    "-1.5", "1e5", ".5e-2", "0x1p-2", "nan",  "-inf", "infinity",
                         "1e",   "1.e",  "e1",  "0x",    "0x.p1",  "inf1", "5e5e", "-+1",
                         "1.5f", "0x1g", "+0",  "00.0",  "1e0005", "0xAp", "0x1.", "nan()"};
  for (const char* word : words) {
    char* end = nullptr;
    (void)std::strtod(word, &end);
    const bool whole = end != word && *end == '\0';
    EXPECT_EQ(isDataLine(word), whole) << word;
  }
  // Random words of the bytes numbers are made of, alone and before more
  // words: decimal ones take a quicker way, and must get the same answer.
  std::mt19937 random(9);
  const char bytes[] = "0123456789..eE+-xp";
  for (int round = 0; round < 20000; ++round) {
    std::string word;
    for (int n = 1 + static_cast<int>(random() % 8); n > 0; --n) {
      word.push_back(bytes[random() % (sizeof bytes - 1)]);
    }
    char* end = nullptr;
    (void)std::strtod(word.c_str(), &end);
    const bool whole = end != word.c_str() && *end == '\0';
    ASSERT_EQ(isDataLine(word), whole) << word;
    ASSERT_EQ(isDataLine(" " + word + "\t2 3"), whole) << word;
  }
}

}  // namespace
