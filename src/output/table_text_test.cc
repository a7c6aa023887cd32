/*
 * Checks how lines of words become CSV and TSV rows, how values beyond the number of titles are
 * cut off and reported, and how a title line is split and written. The tests let a BufferedWriter
 * collect output in a string and flush it before comparing, since bytes still held in the buffer
 * would be missing. Rows are made both from a whole text and from pieces fed to a TableRowStream,
 * and both ways must agree.
 */
#include "output/table_text.h"

#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/words.h"

namespace {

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
    // The same text in two pieces, split anywhere, makes the same rows.
    const std::string_view text = c.text;
    // Runs from 0 to the text's size inclusive, so one piece is empty at either end and the cut
    // also falls inside words, quotes and the "\r\n" pair.
    for (size_t split = 0; split <= text.size(); ++split) {
      std::string streamed;
      BufferedWriter out(16);
      out.attachMemory(&streamed);
      const TableText table(TableFormat::Csv);
      TableRowStream stream(table);
      stream.feed(text.substr(0, split), &out);
      stream.feed(text.substr(split), &out);
      // Ends a row that has no newline of its own, as in the fourth case, whose expected CSV still
      // ends in one.
      stream.finish(&out);
      (void)out.flush();
      EXPECT_EQ(streamed, c.csv) << c.text << " split at " << split;
    }
  }
}

TEST(TableText, RowFitKeepsChannelsUnderTheirTitles) {
  struct Case {
    const char* data;
    size_t titles;
    size_t pad;
    const char* kept;
    const char* note;
  } cases[] = {
      {"1\t2", 2, 0, "1\t2", ""},
      {"1", 3, 2, "1", ""},
      {"", 2, 2, "", ""},
      {"1 2 3", 2, 0, "1 2",
       " <point 4 of scan 7 has 3 data values for 2 titles; the last 1 left out>"},
      {" 1  2\t 3 4 ", 1, 0, " 1",
       " <point 4 of scan 7 has 4 data values for 1 title; the last 3 left out>"},
  };
  for (const Case& c : cases) {
    std::string messages;
    BufferedWriter out;
    out.attachMemory(&messages);
    RowFit fit;
    size_t keep;
    EXPECT_EQ(fit.fit(c.data, c.titles, 7, 4, &out, &keep), c.pad) << c.data;
    // keep is a length into the untouched data, so leading blanks stay: " 1  2\t 3 4 " for one
    // title keeps " 1", two characters.
    EXPECT_EQ(std::string_view(c.data).substr(0, keep), c.kept) << c.data;
    EXPECT_EQ(fit.finishRun(&out), *c.note != '\0') << c.data;
    (void)out.flush();
    EXPECT_EQ(messages, c.note) << c.data;
  }
  // Ten notes, then a count.
  std::string messages;
  BufferedWriter out;
  out.attachMemory(&messages);
  RowFit fit;
  size_t keep;
  // Each of the 12 rows has one value too many; points 1 to 10 get a note, and 11 and 12 become
  // the "2 more rows".
  for (int point = 1; point <= 12; ++point) fit.fit("1 2", 1, 1, point, &out, &keep);
  EXPECT_TRUE(fit.finishRun(&out));
  (void)out.flush();
  size_t notes = 0;
  for (size_t at = messages.find(" <point "); at != std::string::npos;
       at = messages.find(" <point ", at + 1)) {
    ++notes;
  }
  EXPECT_EQ(notes, 10u);
  EXPECT_NE(messages.find("point 10 of"), std::string::npos);
  EXPECT_NE(messages.find("\n(2 more rows had more data values than titles; not shown)"),
            std::string::npos);
}

TEST(TableText, EmptyFieldsPadARow) {
  std::string written;
  BufferedWriter out(4);
  out.attachMemory(&written);
  const TableText table(TableFormat::Csv);
  TableRowStream stream(table);
  stream.feed("1", &out);
  // The row begun by "1" is still open here, so two empty fields and then 5 and 6 join it:
  // "1,,,5,6".
  stream.emptyFields(2, &out);
  stream.feed("\t5 6\n", &out);
  stream.emptyFields(1, &out);
  stream.feed(" 9\n", &out);
  (void)out.flush();
  EXPECT_EQ(written, "1,,,5,6\n,9\n");
}

TEST(TableText, TitlesKeepInnerBlanks) {
  std::vector<std::string> titles;
  // A single blank stays inside a title, while two blanks or a tab end it.
  appendTitles(" Two Theta  Epoch\tDet  Counter 5 ", &titles);
  EXPECT_EQ(titles, (std::vector<std::string>{"Two Theta", "Epoch", "Det", "Counter 5"}));
  std::string written;
  BufferedWriter out;
  out.attachMemory(&written);
  titles.push_back("a,\"b\"");
  TableText(TableFormat::Csv).appendTitles(titles, &out);
  (void)out.flush();
  EXPECT_EQ(written, "Two Theta,Epoch,Det,Counter 5,\"a,\"\"b\"\"\"\n");
  EXPECT_EQ(countWords("  1 2\t3 "), 3);
}

}  // namespace
