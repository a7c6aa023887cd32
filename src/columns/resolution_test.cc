#include "columns/resolution.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Tables {
  LabelList labels;
  MotorNameTable motors;
  Tables(const char* labelLine, std::initializer_list<std::pair<int, const char*>> rows) {
    EXPECT_TRUE(labels.split(labelLine).isOk());
    for (const auto& [row, names] : rows) motors.parse(row, names);
  }
};

TEST(Resolution, Precedence) {
  using R = ColumnRef;
  struct Case {
    const char* name;
    const char* labels;
    int row;
    const char* motors;
    R expected;
  };
  const Case cases[] = {
      // An equal label beats one that only begins with the name.
      {"theta", "#L Theta2  Theta  Detector", 0, "", R::label(2)},
      {"det", "#L Theta2  Theta  Detector", 0, "", R::label(3)},
      {"chi", "#L Theta  Det", 0, "Two Theta  Theta  Chi", R::motor(0, 2)},
      // An equal motor name beats a label that only begins with the name.
      {"omega", "#L Omega2  Det", 0, "Omega", R::motor(0, 0)},
      // An equal label beats an equal motor name.
      {"th", "#L TH  Det", 0, "th", R::label(1)},
      // A label that begins with the name beats a motor that does.
      {"ph", "#L Phi  Det", 0, "Phi", R::label(1)},
      {"ph", "#L Det", 5, "x  phi2  phi1", R::motor(5, 1)},
      {"twotheta", "#L Two Theta  Det", 0, "", R::label(1)},
      {"é", "#L É  é", 0, "", R::label(2)},  // only A..Z ignore case
      {"nope", "#L Theta  Det", 0, "Chi", R()},
      {"#", "#L #pts  Det", 0, "", R::label(1)},
      {"#", "#L Det", 0, "", R()},
  };
  for (const Case& c : cases) {
    Tables t(c.labels, {{c.row, c.motors}});
    EXPECT_EQ(resolveName(c.name, t.labels, t.motors), c.expected) << c.name << " / " << c.labels;
  }
}

TEST(Resolution, MotorsInRowThenCellOrder) {
  Tables t("#L Det", {{3, "xa"}, {1, "yy  xb  xc"}, {0, "  "}});
  EXPECT_EQ(resolveName("x", t.labels, t.motors), ColumnRef::motor(1, 1));
  EXPECT_EQ(resolveName("xa", t.labels, t.motors), ColumnRef::motor(3, 0));
}

TEST(Resolution, GuessedNamesMatchLeadingPartsOnly) {
  Tables t("#L Theta  th  Det", {{0, "Chi  tthx"}});
  // No equality pass: the first label beginning with "th" wins.
  EXPECT_EQ(resolveLeadingPart("th", t.labels, t.motors), ColumnRef::label(1));
  EXPECT_EQ(resolveLeadingPart("DE", t.labels, t.motors), ColumnRef::label(3));
  EXPECT_EQ(resolveLeadingPart("tth", t.labels, t.motors), ColumnRef::motor(0, 1));
  EXPECT_EQ(resolveLeadingPart("phi", t.labels, t.motors), ColumnRef());
}

// Mnemonics are a last resort for guessed names, and lead to the motor's name.
TEST(Resolution, GuessedNamesFallBackOnMnemonics) {
  using R = ColumnRef;
  MotorMnemonicTable mnemonics;
  mnemonics.parse(0, "tth th thR tthR mag x y z");
  mnemonics.parse(1, "sl Sl nameless");
  struct Case {
    const char* name;
    const char* labels;
    R expected;
  };
  const Case cases[] = {
      {"tth", "#L Two Theta  Det", R::label(1)},  // mnemonic, then the label
      {"tthR", "#L Two Theta  TwoThetaRef", R::label(2)},
      {"tth", "#L Det", R::motor(0, 0)},  // no label: the motor itself
      {"y", "#L igrec  Det", R::label(1)},
      {"y", "#L igrecX  Det", R::motor(0, 6)},  // a name equal, not a leading part
      {"th", "#L Det", R::motor(0, 1)},         // "Theta" begins with "th" anyway
      {"thetaOffset", "#L Det", R()},
      {"mag", "#L Magnet2  Det", R::label(1)},  // a leading part comes first
      {"Sl", "#L Det", R::motor(1, 1)},         // case counts among mnemonics
      {"sl", "#L Det", R::motor(1, 0)},
      {"SL", "#L Det", R()},
      {"nameless", "#L Det", R()},       // its motor has no name
      {"ix", "#L Det", R::motor(0, 5)},  // leading part of a motor name
      {"t", "#L Det", R::motor(0, 0)},   // leading part before any mnemonic
      {"zz", "#L Det", R()},
  };
  for (const Case& c : cases) {
    Tables t(c.labels, {{0, "TwoTheta  Theta  ThetaR  TwoThetaRef  Magnet  ix  igrec  zet"},
                        {1, "Upper Slit  Lower Slit"}});
    EXPECT_EQ(resolveGuessedMotor(c.name, t.labels, t.motors, mnemonics), c.expected)
        << c.name << " / " << c.labels;
  }
}

}  // namespace
