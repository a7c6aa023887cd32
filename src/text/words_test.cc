/*
 * Pins the word functions to literal results, including empty text, runs of whitespace and word
 * numbers out of range. The tables name the text and the expected result, and failures print the
 * input that caused them.
 */
#include "text/words.h"

#include <string>

#include <gtest/gtest.h>

namespace {

TEST(Words, DropFirstWord) {
  struct Case {
    std::string text, rest;
  } cases[] = {
      {"#C  sample text", "sample text"},
      {"#C", ""},
      {"#C   ", ""},
      {"", ""},
      {"#L x\r", "x\r"},
      {"\t#C x", "#C x"},
      {" #C x", "#C x"},
      {"#L Two Theta  Det  ", "Two Theta  Det  "},
  };
  // For "#C  sample text" the word ends at offset 2 and the rest starts at 4. With leading
  // whitespace the first word is empty, so just that whitespace goes.
  for (const Case& c : cases) EXPECT_EQ(dropFirstWord(c.text), c.rest) << c.text;
}

TEST(Words, CountWords) {
  EXPECT_EQ(countWords("  a  b\tc \n"), 3);
  EXPECT_EQ(countWords(""), 0);
  EXPECT_EQ(countWords(" \t  "), 0);
  EXPECT_EQ(countWords("ascan  th 0 1  10 1"), 6);
  EXPECT_EQ(countWords("a\xe9z"), 1);  // a high byte joins its neighbours
}

TEST(Words, CopyWord) {
  std::string word = "old";
  copyWord(&word, "  hkl  scan", 2);
  EXPECT_EQ(word, "scan");
  // The text has two words, so 3 is one past the last.
  for (int n : {0, -1, 3}) {
    // Reset on each pass, so that a call leaving the destination untouched would fail instead of
    // passing on the previous empty result.
    word = "old";
    copyWord(&word, "  hkl  scan", n);
    EXPECT_EQ(word, "") << n;
  }
}

TEST(Words, WordStartAndEnd) {
  const size_t npos = std::string_view::npos;
  EXPECT_EQ(wordStart("", 1), npos);
  EXPECT_EQ(wordStart("a b", 3), npos);
  EXPECT_EQ(wordStart("a b", 0), npos);
  EXPECT_EQ(wordStart(" a b", 1), 1u);
  // The words start at 0, 3 and 7; the double space does not count as an extra word.
  EXPECT_EQ(wordStart("10 20  30", 3), 7u);
  EXPECT_EQ(wordEnd("abc def", 1), 3u);
  EXPECT_EQ(wordEnd("abc", 1), 3u);
  EXPECT_EQ(wordEnd("abc def", 2), 7u);
  EXPECT_EQ(wordEnd("abc", 2), npos);
}

TEST(Words, WordAtIsAViewIntoTheText) {
  constexpr size_t none = std::string_view::npos;
  struct Case {
    std::string_view text;
    int n;
    size_t start;  // offset of the word in `text`; none: no such word
    std::string_view word;
  } cases[] = {
      // clang-format off
      {"  hkl  scan",     1, 2,    "hkl"},
      {"  hkl  scan",     2, 7,    "scan"},
      {"10\t-3 0.002\n",  2, 3,    "-3"},
      {"  hkl  scan",     3, none, ""},
      {"a b",             0, none, ""},
      {"a b",            -1, none, ""},
      {"",                1, none, ""},
      // clang-format on
  };
  for (const Case& c : cases) {
    std::string_view word = wordAt(c.text, c.n);
    EXPECT_EQ(word, c.word) << c.text << " " << c.n;
    // A missing word has no position in the text, so its pointer is not compared.
    if (c.start != none) {
      // Equal text alone would also pass for a copy; the pointer distance shows that the view lies
      // in the caller's text, at offset 7 for "scan".
      EXPECT_EQ(static_cast<size_t>(word.data() - c.text.data()), c.start) << c.text << " " << c.n;
    }
  }
}

}  // namespace
