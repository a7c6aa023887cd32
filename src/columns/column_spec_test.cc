/*
 * Each test feeds literal texts to parseColumnSpec() and checks what it leaves in a ColumnSpec or
 * reports as an error. Accepted texts are compared through entriesOf(), which flattens the entry
 * list into one string, so order and kind are checked together. For refused texts only the error
 * is examined, because the spec is unspecified then. Tables of cases print the input text on a
 * mismatch, which tells the rows apart.
 */
#include "columns/column_spec.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The entries as one text: numbers as written, names in quotes.
std::string entriesOf(const ColumnSpec& spec) {
  std::string s;
  for (const ColumnEntry& e : spec.entries) {
    if (!s.empty()) s += ' ';
    // Number 0 marks a named entry. The quotes keep the name '5', made from "5 ", distinct from
    // column 5, and make even an empty name visible.
    s += e.number != 0 ? std::to_string(e.number) : "'" + e.name + "'";
  }
  return s;
}

TEST(ColumnSpec, Entries) {
  struct Case {
    const char* text;
    const char* entries;
    bool guess;
  };
  const Case cases[] = {
      {"1,2:4,-1,-2", "1 2 3 4 -1 -2", false},
      {"10,010,0x10,0X1f,-0x2,+5", "10 10 16 31 -2 5", false},
      {"08", "8", false},  // leading zeros are decimal
      {"0x", "", false},   // "%i" takes "0x" whole as 0: column 0 adds nothing
      {"0x:2", "1 2", false},
      {"5:3", "", false},  // a reversed range adds nothing
      {"3:3", "3", false},
      {" 1: 3,-2:-1", "1 2 3 -2 -1", false},
      {" 5", "5", false},
      {"5 ", "'5'", false},  // something after the number: a name
      {"1x", "'1x'", false},
      {"Theta, Ome,scintil", "'theta' 'ome' 'scintil'", false},
      {"Two Theta,DET", "'twotheta' 'det'", false},
      {"#,@,=", "'#' '@' '='", true},
      {" = ", "'='", false},  // only "=" exactly asks for the guess
      {"0", "", false},       // column 0 names no column
      {"-2:2", "-2 -1 1 2", false},
      {",,3,,", "3", false},  // empty entries add nothing
      {",1,", "1", false},
      {"", "", false},
      {",", "", false},
  };
  for (const Case& c : cases) {
    ColumnSpec spec;
    ColumnSpecError error = parseColumnSpec(c.text, &spec);
    EXPECT_EQ(error.kind, ColumnSpecError::Kind::None) << c.text;
    EXPECT_EQ(entriesOf(spec), c.entries) << c.text;
    EXPECT_EQ(spec.guessRequested, c.guess) << c.text;
    // An empty expected text means no entries at all, since a named entry prints at least its
    // quotes.
    EXPECT_EQ(spec.active(), c.entries[0] != '\0') << c.text;
  }
}

// Messages name an entry as it was written.
TEST(ColumnSpec, NamedEntriesKeepTheirText) {
  ColumnSpec spec;
  ASSERT_EQ(parseColumnSpec(" Two Theta ,DET,3,=", &spec).kind, ColumnSpecError::Kind::None);
  // The indexing below needs four entries, so a wrong size must end the test here.
  ASSERT_EQ(spec.entries.size(), 4u);
  EXPECT_EQ(spec.entries[0].text, " Two Theta ");
  EXPECT_EQ(spec.entries[1].text, "DET");
  // A numbered entry carries no text; only names keep theirs.
  EXPECT_EQ(spec.entries[2].text, "");
  EXPECT_EQ(spec.entries[3].text, "=");
}

TEST(ColumnSpec, BadRanges) {
  struct Case {
    const char* text;
    const char* entry;
  };
  // clang-format off
  const Case cases[] = {
      {"1:3x", "1:3x"}, {"1:", "1:"},     {"a:b", "a:b"}, {":3", ":3"},
      {"1 :3", "1 :3"}, {"1:3 ", "1:3 "}, {"1:2:3", "1:2:3"},
      {"2,1:3x,4", "1:3x"}, {"theta:2", "theta:2"},
  };
  // clang-format on
  for (const Case& c : cases) {
    ColumnSpec spec;
    ColumnSpecError error = parseColumnSpec(c.text, &spec);
    EXPECT_EQ(error.kind, ColumnSpecError::Kind::BadRange) << c.text;
    // The error holds just the piece between commas: "2,1:3x,4" reports "1:3x", after column 2 was
    // already added.
    EXPECT_EQ(error.entry, c.entry) << c.text;
  }
}

TEST(ColumnSpec, EntryCap) {
  struct Case {
    const char* text;
    ColumnSpecError::Kind kind;
    size_t count;
  };
  using K = ColumnSpecError::Kind;
  // Names count towards the cap like numbers do. "-1:9000" fails because -1 and 1 to 9000 make
  // 9001 entries, even with 0 skipped. The full int range ends quickly, at the first entry beyond
  // the cap.
  const Case cases[] = {
      {"1:9000", K::None, 9000},
      {"0:9000", K::None, 9000},  // column 0 is not counted
      {"1:9000,,0", K::None, 9000},
      {"1:8999,a", K::None, 9000},
      {"1:9001", K::TooManyEntries, 0},
      {"1:9000,a", K::TooManyEntries, 0},
      {"-1:9000", K::TooManyEntries, 0},
      {"-2147483648:2147483647", K::TooManyEntries, 0},
      {"1:9001,a:b", K::TooManyEntries, 0},  // entries are read in order
      {"a:b,1:9001", K::BadRange, 0},
  };
  for (const Case& c : cases) {
    ColumnSpec spec;
    EXPECT_EQ(parseColumnSpec(c.text, &spec).kind, c.kind) << c.text;
    // The count of 0 in the failing rows is a filler and is not compared.
    if (c.kind == K::None) {
      EXPECT_EQ(spec.entries.size(), c.count) << c.text;
    }
  }
}

TEST(ColumnSpec, LaterTextReplacesEarlier) {
  // One spec serves all three calls, so entries or a guess request left over from "=,1" would show
  // up below.
  ColumnSpec spec;
  ASSERT_EQ(parseColumnSpec("=,1", &spec).kind, ColumnSpecError::Kind::None);
  ASSERT_EQ(parseColumnSpec("2", &spec).kind, ColumnSpecError::Kind::None);
  EXPECT_EQ(entriesOf(spec), "2");
  EXPECT_FALSE(spec.guessRequested);
  ASSERT_EQ(parseColumnSpec("", &spec).kind, ColumnSpecError::Kind::None);
  EXPECT_FALSE(spec.active());
}

}  // namespace
