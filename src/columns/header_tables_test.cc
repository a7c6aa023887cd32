#include "columns/header_tables.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "text/chars.h"
#include "text/stretches.h"

namespace {

std::vector<std::string> namesOf(const MotorNameTable& t, int row) {
  std::vector<std::string> out;
  for (int c = 0; c < t.cellCount(row); ++c) out.emplace_back(t.name(row, c));
  return out;
}

std::vector<std::string> labelsOf(const LabelList& l) {
  std::vector<std::string> out;
  // Labels and values are numbered from 1, motor cells from 0; hence the different loop bounds of
  // these helpers.
  for (int p = 1; p <= l.count(); ++p) out.emplace_back(l.label(p));
  return out;
}

std::vector<std::string> valuesOf(const ValueList& v) {
  std::vector<std::string> out;
  for (int p = 1; p <= v.count(); ++p) out.emplace_back(v.value(p));
  return out;
}

// Joins the numbers 1..n, so that a field's text tells its own place: fields(3, "  ") gives "1  2
// 3". No separator stands at either end.
std::string fields(int n, std::string_view separator) {
  std::string s;
  for (int i = 1; i <= n; ++i) {
    if (i > 1) s += separator;
    s += std::to_string(i);
  }
  return s;
}

using Strings = std::vector<std::string>;

TEST(HeaderTables, MotorNamesSplitAtTwoBlanksAndLoseTheirBlanks) {
  MotorNameTable t;
  t.parse(0, " Two Theta  Theta  Chi\t\tPhi  ");
  EXPECT_EQ(namesOf(t, 0), (Strings{"TwoTheta", "Theta", "Chi", "Phi"}));
  // One tab also separates names, so that they stay in step with "#P".
  t.parse(1, "    volt      si6b\tsi6t\t  si3z      si5b\t tth   sa1vgap");
  // The four blanks at the start give no empty first name, whereas a wide gap at the start of an
  // "#L" line does give an empty first label.
  EXPECT_EQ(namesOf(t, 1), (Strings{"volt", "si6b", "si6t", "si3z", "si5b", "tth", "sa1vgap"}));
  EXPECT_EQ(t.name(0, 4), "");
  EXPECT_EQ(t.name(2, 0), "");  // untouched rows stay empty

  // Row 12 is filled before row 0 is refilled, to show that a refill leaves the other rows alone.
  t.parse(12, "Und 42  a  b");
  t.parse(0, "x");  // a refill empties the cells beyond its last name
  EXPECT_EQ(namesOf(t, 0), (Strings{"x"}));
  EXPECT_EQ(namesOf(t, 12), (Strings{"Und42", "a", "b"}));

  t.parse(100, "ignored");  // outside the rows: no other row is touched
  t.parse(-1, "ignored");
  EXPECT_EQ(t.cellCount(100), 0);
  EXPECT_EQ(namesOf(t, 0), (Strings{"x"}));
}

TEST(HeaderTables, MnemonicsSplitAtAnyWhitespaceAndKeepTheirCase) {
  MotorMnemonicTable t;
  EXPECT_EQ(t.rowsUsed(), 0);
  t.parse(1, "ens curr\trx  eng \r");  // as twoc writes them, with a CR LF end
  // One past row 1, although row 0 has not been filled yet.
  EXPECT_EQ(t.rowsUsed(), 2);
  // The carriage return counts as whitespace, so it makes no fifth word.
  EXPECT_EQ(t.cellCount(1), 4);
  EXPECT_EQ(t.mnemonic(1, 0), "ens");
  EXPECT_EQ(t.mnemonic(1, 2), "rx");
  EXPECT_EQ(t.mnemonic(1, 3), "eng");
  EXPECT_EQ(t.mnemonic(1, 4), "");
  EXPECT_EQ(t.mnemonic(0, 0), "");  // untouched rows stay empty
  t.parse(0, " tth TH");
  EXPECT_EQ(t.mnemonic(0, 1), "TH");
  EXPECT_EQ(t.rowsUsed(), 2);
  t.parse(1, "x");  // a refill empties the cells beyond its last word
  EXPECT_EQ(t.cellCount(1), 1);
  t.parse(1, "");  // SPEC-like writers leave a row empty ("#o0 ")
  EXPECT_EQ(t.cellCount(1), 0);
  t.parse(100, "ignored");
  t.parse(-1, "ignored");
  // Still 2 although row 1 is now empty: the count follows the highest row ever filled and does
  // not shrink with a refill.
  EXPECT_EQ(t.rowsUsed(), 2);
  EXPECT_EQ(t.cellCount(100), 0);
  EXPECT_EQ(t.mnemonic(100, 0), "");
}

TEST(HeaderTables, MotorTablesKeepLongTextAndManyCells) {
  MotorNameTable names;
  MotorPositionTable positions;
  std::string many = fields(150, "  ");
  // The long first name takes cell 0, so the number n of fields() lands in cell n, and the row has
  // 151 cells.
  names.parse(3, "a_motor_name_longer_than_fifteen  " + many);
  positions.parse(3, "-0.123456789012345678901234567890123456789 " + fields(150, " "));
  EXPECT_EQ(names.cellCount(3), 151);
  EXPECT_EQ(names.name(3, 0), "a_motor_name_longer_than_fifteen");
  EXPECT_EQ(names.name(3, 150), "150");
  EXPECT_EQ(positions.position(3, 0), "-0.123456789012345678901234567890123456789");
  EXPECT_EQ(positions.position(3, 150), "150");
}

TEST(HeaderTables, MotorPositionsAreTextSplitAtAnyWhitespace) {
  MotorPositionTable t;
  t.parse(0, " 10.5 -3\t0.002  ");
  EXPECT_EQ(t.position(0, 0), "10.5");
  EXPECT_EQ(t.position(0, 1), "-3");
  EXPECT_EQ(t.position(0, 2), "0.002");
  EXPECT_EQ(t.position(0, 3), "");
  t.parse(0, "1e2");
  EXPECT_EQ(t.position(0, 0), "1e2");
  EXPECT_EQ(t.position(0, 1), "");  // emptied by the shorter line
}

TEST(HeaderTables, LabelSplitting) {
  struct Case {
    const char* line;
    Strings labels;
  };
  const Case cases[] = {
      {"#L Two Theta  Epoch  Seconds  Detector", {"TwoTheta", "Epoch", "Seconds", "Detector"}},
      // The labels begin at the first byte that is no whitespace, however
      // many blanks stand before it (xraysloth writes "#L   x  x_rel ...").
      {"#L   Epoch  Det", {"Epoch", "Det"}},
      {"#L  Epoch  Det", {"Epoch", "Det"}},
      {"#L \t  \t Epoch  Det", {"Epoch", "Det"}},
      {"#L Det ", {"Det"}},
      {"#L a\t\tb\r", {"a", "b"}},
      {"#L a\tb  c d", {"a", "b", "cd"}},
      {"#L \tX", {"X"}},
      {"#L", {}},
      {"#L ", {}},
      {"#Lx", {}},
  };
  LabelList l;
  for (const Case& c : cases) {
    ASSERT_TRUE(l.split(c.line).isOk());
    EXPECT_EQ(labelsOf(l), c.labels) << c.line;
  }
}

// The label texts as written, and both texts against a plain split by
// stretchEnd() and trimSpace() on lines of blanks, tabs and carriage returns.
TEST(HeaderTables, LabelsAsWrittenAndWithoutWhitespace) {
  LabelList l;
  ASSERT_TRUE(l.split("#L   Two Theta  b\tSample Y \r").isOk());
  std::vector<std::string> shown;
  for (int p = 1; p <= l.count(); ++p) shown.emplace_back(l.displayLabel(p));
  EXPECT_EQ(shown, (Strings{"Two Theta", "b", "Sample Y"}));
  EXPECT_EQ(l.firstBytes(), "tbs");

  uint32_t seed = 99;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  const char alphabet[] = {'a', 'B', 'c', ' ', ' ', '\t', '\r', '\v', '1'};
  for (int round = 0; round < 3000; ++round) {
    std::string line = "#L";
    for (int len = static_cast<int>(next() % 40); len > 0; --len) {
      line += alphabet[next() % sizeof alphabet];
    }
    Strings bare, asWritten;
    size_t first = 3;
    while (first < line.size() && isSpace(line[first])) ++first;
    for (size_t p = first; p < line.size();) {
      size_t end = stretchEnd(line, p);
      std::string_view stretch = std::string_view(line).substr(p, end - p);
      asWritten.emplace_back(trimSpace(stretch));
      bare.emplace_back();
      for (char c : stretch) {
        if (!isSpace(c)) bare.back() += c;
      }
      p = end;
      while (p < line.size() && isSpace(line[p])) ++p;
    }
    ASSERT_TRUE(l.split(line).isOk());
    ASSERT_EQ(labelsOf(l), bare) << '"' << line << '"';
    Strings shownNow;
    for (int p = 1; p <= l.count(); ++p) shownNow.emplace_back(l.displayLabel(p));
    ASSERT_EQ(shownNow, asWritten) << '"' << line << '"';
  }
}

TEST(HeaderTables, ValueSplitting) {
  struct Case {
    const char* line;
    Strings values;
  };
  const Case cases[] = {
      {"0.5 11 110", {"0.5", "11", "110"}},
      // An indented data line keeps its values under their labels.
      {" 0.5 11 110", {"0.5", "11", "110"}},
      {"\t1e-3  -2\t\t3  ", {"1e-3", "-2", "3"}},
      {"   ", {}},
      {"", {}},
  };
  ValueList v;
  for (const Case& c : cases) {
    ASSERT_TRUE(v.split(c.line));
    EXPECT_EQ(valuesOf(v), c.values) << '"' << c.line << '"';
  }
}

// Values are found eight bytes at a time; compare with a byte-wise split on
// lines of every kind of byte around the whitespace range.
TEST(HeaderTables, ValueSplittingMatchesBytewiseSplit) {
  // The NUL needs a string of its own, since a literal would end at it. 0x08 and 0x0e lie just
  // outside the range 0x09..0x0d, 0x1f and 0x21 on either side of the blank, and the bytes from
  // 0x80 up are negative where char is signed.
  const std::string alphabet = std::string("0.-e ") + '\t' + '\v' + '\f' + '\r' + '\n' +
                               std::string(1, '\0') + "\x08\x0e\x1f\x20\x21\x80\xa0\xff";
  uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7fff; };
  ValueList v;
  for (int round = 0; round < 3000; ++round) {
    std::string line;
    // Up to 199 bytes make as many as four 64-byte blocks (199 / 64 + 1), so values also run
    // across block borders.
    for (int len = static_cast<int>(next() % 200); len > 0; --len) {
      // Mostly number bytes, so that long values occur.
      line += next() % 3 ? '7' : alphabet[next() % alphabet.size()];
    }
    Strings expected;
    size_t i = 0;
    while (i < line.size()) {
      while (i < line.size() && isSpace(line[i])) ++i;
      size_t start = i;
      while (i < line.size() && !isSpace(line[i])) ++i;
      // Whitespace at the end of the line leaves an empty run here, which is no value.
      if (i > start) expected.push_back(line.substr(start, i - start));
    }
    ASSERT_TRUE(v.split(line));
    ASSERT_EQ(valuesOf(v), expected) << "round " << round;
  }
}

TEST(HeaderTables, FieldCapacityIs4499) {
  ValueList v;
  LabelList l;
  std::string values = fields(kMaxLineFields, " ");
  // Labels need two blanks between them; with one blank the whole line would be a single label.
  std::string labels = "#L " + fields(kMaxLineFields, "  ");
  ASSERT_TRUE(v.split(values));
  EXPECT_EQ(v.count(), 4499);
  ASSERT_TRUE(l.split(labels).isOk());
  EXPECT_EQ(l.count(), 4499);

  // One field past the limit must fail. The lists are unspecified after that, so nothing is read
  // from them.
  EXPECT_FALSE(v.split(values + " x"));
  Status tooManyLabels = l.split(labels + "  x");
  // ValueList::split() reports failure by a bool alone, so the Status meant for it is checked next
  // to the one that LabelList::split() returns.
  for (const Status& s : {tooManyLabels, tooManyFieldsError()}) {
    ASSERT_FALSE(s.isOk());
    EXPECT_EQ(s.message(), "FATAL ERROR: please recompile scansift with larger MAX_NF.\n");
  }
}

}  // namespace
