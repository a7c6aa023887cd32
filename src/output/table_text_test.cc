/*
 * Compares whole output strings for rows and title lines, written through a BufferedWriter
 * attached to a string. Row texts go through both formats, which shows that only CSV quotes;
 * titles are first split from one text and then written.
 */
#include "output/table_text.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/words.h"

namespace {

// The string is declared before the writer, so it outlives it, and it is read only after the
// flush.
std::string rows(TableFormat format, std::string_view text) {
  std::string written;
  BufferedWriter out(16);  // small, so that the rows cross its flushes
  out.attachMemory(&written);
  TableText(format).appendRows(text, &out);
  (void)out.flush();
  return written;
}

TEST(TableText, RowsAreTheWordsOfEachLine) {
  struct Case {
    const char* text;
    const char* csv;
    const char* tsv;
  } cases[] = {
      {"1 2.5  -3e4\n", "1,2.5,-3e4\n", "1\t2.5\t-3e4\n"},
      {" 0\t11 \r\n", "0,11\n", "0\t11\n"},                             // blanks, tabs, a CR
      {"\n  \n", "\n\n", "\n\n"},                                       // empty lines stay
      {"a,b \"q\" x", "\"a,b\",\"\"\"q\"\"\",x\n", "a,b\t\"q\"\tx\n"},  // quoting, last line
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rows(TableFormat::Csv, c.text), c.csv) << c.text;
    EXPECT_EQ(rows(TableFormat::Tsv, c.text), c.tsv) << c.text;
  }
}

TEST(TableText, TitlesKeepInnerBlanks) {
  std::vector<std::string> titles;
  appendTitles(" Two Theta  Epoch\tDet  Counter 5 ", &titles);
  EXPECT_EQ(titles, (std::vector<std::string>{"Two Theta", "Epoch", "Det", "Counter 5"}));
  std::string written;
  BufferedWriter out;
  out.attachMemory(&written);
  // The split titles need no quoting, so this one is added: its comma and two quotes give
  // "a,""b""" in the row.
  titles.push_back("a,\"b\"");
  TableText(TableFormat::Csv).appendTitles(titles, &out);
  (void)out.flush();
  EXPECT_EQ(written, "Two Theta,Epoch,Det,Counter 5,\"a,\"\"b\"\"\"\n");
  EXPECT_EQ(countWords("  1 2\t3 "), 3);
}

}  // namespace
