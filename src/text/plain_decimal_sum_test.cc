#include "text/plain_decimal_sum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

const PlainDecimalKernel kKernels[] = {PlainDecimalKernel::Portable, PlainDecimalKernel::Sse2,
                                       PlainDecimalKernel::Avx2};

std::string describe(PlainDecimalTotal v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

// "no" when the text is not plain, else the sum; the same from every kernel
// this CPU runs, and from sumPlainDecimals.
std::string sumOf(const std::string& text) {
  PlainDecimalTotal sum = 0;
  std::string result = sumPlainDecimals(text, &sum) ? describe(sum) : "no";
  for (PlainDecimalKernel kernel : kKernels) {
    if (!plainDecimalKernelAvailable(kernel)) continue;
    PlainDecimalTotal other = 0;
    bool plain = sumPlainDecimalsWith(kernel, text, &other);
    EXPECT_EQ(plain ? describe(other) : "no", result)
        << "kernel " << static_cast<int>(kernel) << " on \"" << text << "\"";
  }
  return result;
}

TEST(PlainDecimalSum, PlainWordsAndWhatIsNot) {
  struct Case {
    std::string text;
    const char* sum;
  } cases[] = {
      {"", "0"},
      {" \t\n\v\f\r", "0"},
      {"7", "7"},
      {"1 2 3", "6"},
      {"0 0 10 100 0", "110"},
      {"\t12\r\n34 \f5\v", "51"},
      {"999999999999999999", "999999999999999999"},                      // 18 digits
      {"999999999999999999 999999999999999999", "1999999999999999998"},  // past 64 bits' 10^19
      {"1000000000000000000", "no"},                                     // 19 digits
      {"010", "no"},  // octal to "%i"
      {"00", "no"},
      {"0x1F", "no"},
      {"-3", "no"},
      {"+3", "no"},
      {"1.5", "no"},
      {"1e3", "no"},
      {"12a", "no"},
      {"\x80", "no"},
      {std::string("1\0 2", 4), "no"},
  };
  for (const Case& c : cases) EXPECT_EQ(sumOf(c.text), c.sum) << "\"" << c.text << "\"";
}

TEST(PlainDecimalSum, WordsAcrossBlockEdges) {
  // A word at every offset around the 64-byte block edges, at the end of
  // texts of every length near them, and a non-plain byte at every offset.
  for (size_t pad = 0; pad < 140; ++pad) {
    for (const char* word : {"5", "123", "90817", "999999999999999999"}) {
      std::string text(pad, ' ');
      text += word;
      EXPECT_EQ(sumOf(text), word) << pad;
      EXPECT_EQ(sumOf(text + " 1"), describe(std::stoull(word) + 1)) << pad;
    }
    std::string spoiled(pad, '1');
    for (size_t i = 1; i < pad; i += 2) spoiled[i] = ' ';
    std::string withX = spoiled + "x";
    EXPECT_EQ(sumOf(withX), "no") << pad;
    if (pad > 0) {
      withX[pad - 1] = 'x';
      EXPECT_EQ(sumOf(withX + " 1"), "no") << pad;
    }
  }
  // A run of digits longer than a block.
  EXPECT_EQ(sumOf(std::string(70, '1') + " 2"), "no");
  EXPECT_EQ(sumOf("1 " + std::string(200, ' ') + "2"), "3");
}

TEST(PlainDecimalSum, RandomTextsAgreeWithTheirSum) {
  // Spectra of counts of every width, some with a word that is not plain.
  std::mt19937_64 random(2024);
  const char* blanks[] = {" ", " ", " ", "  ", "\t", "\r\n", "\n "};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    PlainDecimalTotal expected = 0;
    const int words = static_cast<int>(random() % 300);
    const int digits = 1 + static_cast<int>(random() % 18);
    for (int w = 0; w < words; ++w) {
      uint64_t value = random();
      int length = 1 + static_cast<int>(random() % digits);
      std::string word = std::to_string(value).substr(0, static_cast<size_t>(length));
      if (word[0] == '0') word.resize(1);  // a lone 0, never a leading one
      text += word;
      text += blanks[random() % (round % 2 ? 7 : 1)];
      expected += std::stoull(word);
    }
    bool spoil = round % 5 == 0 && !text.empty();
    if (spoil) text[random() % text.size()] = "-.x0"[random() % 4];
    std::string got = sumOf(text);
    if (!spoil) {
      EXPECT_EQ(got, describe(expected)) << text;
    }
  }
}

}  // namespace
