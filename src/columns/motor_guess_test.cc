/*
 * Runs a table of scan commands through one MotorGuess and compares both the returned flag and the
 * names. Reusing the object shows that names of the previous command do not survive, not even when
 * no rule fits.
 */
#include "columns/motor_guess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MotorGuess, RuleByWordCount) {
  using Names = std::vector<std::string>;
  struct Case {
    const char* command;
    bool rule;
    Names names;
  };
  // "HKLSCAN" has nine words but fails the lower-case prefix test, so words 2 and 5 are taken as
  // motors: "1" and "0". The commands without a rule have 0, 1, 3, 4, 7, 8, 11 and 13 words.
  const Case cases[] = {
      {"  timescan 1", true, {}},
      {" hscan 0 1 10 1", true, {"h"}},
      {"  ascan  tth 0 1 10 1", true, {"tth"}},
      {"hklscan 1 1 0 0 0 1 10 1", true, {"h", "k", "l"}},
      {"hklscanx 1 1 0 0 0 1 10 1", true, {"h", "k", "l"}},  // seven letters decide
      {"HKLSCAN 1 1 0 0 0 1 10 1", true, {"1", "0"}},        // case counts
      {"a2scan th 0 1 tth 0 2 10 1", true, {"th", "tth"}},
      {"mesh th 0 1 10 tth\t0 2 10 1\r", true, {"th", "tth"}},
      {"a3scan a 0 1 b 0 1 c 0 1 10 1", true, {"a", "b", "c"}},
      {"ascan a_motor_longer_than_15 0 1 10 1", true, {"a_motor_longer_than_15"}},
      {"", false, {}},
      {"loopscan", false, {}},
      {"x 1 2", false, {}},
      {"x 1 2 3", false, {}},
      {"x 1 2 3 4 5 6", false, {}},
      {"x 1 2 3 4 5 6 7", false, {}},
      {"x 1 2 3 4 5 6 7 8 9 10", false, {}},
      {"x 1 2 3 4 5 6 7 8 9 10 11 12", false, {}},
  };
  MotorGuess g;
  for (const Case& c : cases) {
    EXPECT_EQ(g.guess(c.command), c.rule) << c.command;
    Names names;
    for (int i = 0; i < g.count(); ++i) names.emplace_back(g.name(i));
    EXPECT_EQ(names, c.names) << c.command;
  }
}

}  // namespace
