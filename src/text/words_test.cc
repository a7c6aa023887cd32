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
  for (int n : {0, -1, 3}) {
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
  EXPECT_EQ(wordStart("10 20  30", 3), 7u);
  EXPECT_EQ(wordEnd("abc def", 1), 3u);
  EXPECT_EQ(wordEnd("abc", 1), 3u);
  EXPECT_EQ(wordEnd("abc def", 2), 7u);
  EXPECT_EQ(wordEnd("abc", 2), npos);
}

}  // namespace
