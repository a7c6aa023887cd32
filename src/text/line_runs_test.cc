#include "text/line_runs.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/isa.h"
#include "text/text_kernels.h"

namespace {

// Lines that open with a digit or '-' are admitted; a line before one that
// opens with '@' is refused.
LineRunRule digitRule() {
  LineRunRule rule;
  for (char c = '0'; c <= '9'; ++c) rule.opens[static_cast<unsigned char>(c)] = true;
  rule.opens[static_cast<unsigned char>('-')] = true;
  rule.refusedBefore = '@';
  return rule;
}

// "length/lines" of the run, the same from every kernel this CPU runs as
// from the scalar one. The text is copied into an exact allocation, so that
// a read past it shows under ASan.
std::string runOf(const std::string& text, const LineRunRule& rule) {
  const std::vector<char> exact(text.begin(), text.end());
  size_t lines = 0;
  const size_t length = lineRunScalar(exact.data(), exact.size(), rule, &lines);
  for (Isa isa : availableIsas()) {
    size_t otherLines = 0;
    const size_t other = textKernels(isa).lineRun(exact.data(), exact.size(), rule, &otherLines);
    EXPECT_EQ(other, length) << isaName(isa) << " on \"" << text << "\"";
    EXPECT_EQ(otherLines, lines) << isaName(isa) << " on \"" << text << "\"";
  }
  return std::to_string(length) + "/" + std::to_string(lines);
}

TEST(LineRun, WhereARunEnds) {
  const std::string line60 = "1" + std::string(58, ' ') + "\n";  // 60 bytes
  struct Case {
    std::string text;
    const char* run;
  } cases[] = {
      {"", "0/0"},
      {"1 2\n3 4\n#C x\n", "8/2"},                  // a comment line ends it
      {"1 2\n3 4\n", "4/1"},                        // the last line feed is the text's last byte
      {"1 2\n3 4", "4/1"},                          // a last line without its line feed
      {"1 2\r\n3 4\n5\n", "0/0"},                   // a carriage return refuses its line
      {"1 2\n3 4\n@A 1 2\n", "4/1"},                // a line before a spectrum is refused
      {"1 2\n  3 4\n5\n", "4/1"},                   // an indented line is not admitted
      {"#S 1\n1 2\n", "0/0"},                       // nor a first line the rule refuses
      {"1\n\n2\n", "2/1"},                          // an empty line ends it
      {line60 + line60 + line60 + "x\n", "180/3"},  // across 64-byte blocks
      {line60 + "1" + std::string(70, ' ') + "\r\n2\n", "60/1"},
      {std::string(200, '1') + "\n" + "-5\n@", "201/1"},
  };
  for (const Case& c : cases) EXPECT_EQ(runOf(c.text, digitRule()), c.run) << c.text;
}

// Random texts of the bytes that matter, in lines of every length around
// the 64-byte blocks: every kernel agrees with the line-by-line one.
TEST(LineRun, EveryKernelAgreesOnRandomLines) {
  std::mt19937 random(7);
  const char alphabet[] = {'1', '2', '-', ' ', '\r', '@', '#', 'x', '\n'};
  const LineRunRule rule = digitRule();
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    const int lines = static_cast<int>(random() % 12);
    for (int i = 0; i < lines; ++i) {
      const size_t length = random() % 150;
      text += static_cast<char>('0' + random() % 10);
      for (size_t k = 0; k < length; ++k) {
        // Mostly plain bytes, now and then one of the others.
        text += random() % 40 == 0 ? alphabet[random() % sizeof alphabet] : '5';
      }
      text += '\n';
    }
    if (random() % 3 == 0) text += alphabet[random() % sizeof alphabet];
    runOf(text, rule);
  }
}

}  // namespace
