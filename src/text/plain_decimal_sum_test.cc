#include "text/plain_decimal_sum.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/chars.h"
#include "text/isa.h"
#include "text/text_kernels.h"

namespace {

std::string describe(PlainDecimalTotal v) {
  std::string digits;
  do {
    digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(v % 10)));
    v /= 10;
  } while (v != 0);
  return digits;
}

// Separator masks of `text`: its whitespace and the bytes equal to `also`,
// and every bit past its end.
std::vector<uint64_t> separatorMasks(const std::string& text, char also) {
  std::vector<uint64_t> masks(text.size() / 64 + 1, 0);
  for (size_t i = 0; i < 64 * masks.size(); ++i) {
    if (i >= text.size() || isSpace(text[i]) || text[i] == also) {
      masks[i / 64] |= uint64_t{1} << (i % 64);
    }
  }
  return masks;
}

// sumPlainDecimalWords of text[from, to) with those masks: "no" or the sum,
// the same from every kernel this CPU runs and from the chosen one. The text
// is copied into an exact allocation, so that a read past it shows under
// ASan.
std::string wordsSumOf(const std::string& text, char also, size_t from, size_t to) {
  const std::vector<char> exact(text.begin(), text.end());
  const std::vector<uint64_t> masks = separatorMasks(text, also);
  PlainDecimalTotal sum = 0;
  std::string result =
      sumPlainDecimalWords(exact.data(), exact.size(), masks.data(), from, to, &sum) ? describe(sum)
                                                                                     : "no";
  for (Isa isa : availableIsas()) {
    PlainDecimalTotal other = 0;
    bool plain = textKernels(isa).sumPlainDecimalWords(exact.data(), exact.size(), masks.data(),
                                                       from, to, &other);
    EXPECT_EQ(plain ? describe(other) : "no", result)
        << isaName(isa) << " on [" << from << ", " << to << ") of \"" << text << "\"";
  }
  return result;
}

// "no" when the text is not plain, else the sum; the same from every kernel
// this CPU runs, from sumPlainDecimals, and from the masked version given
// the text's whitespace masks.
std::string sumOf(const std::string& text) {
  PlainDecimalTotal sum = 0;
  std::string result = sumPlainDecimals(text, &sum) ? describe(sum) : "no";
  for (Isa isa : availableIsas()) {
    PlainDecimalTotal other = 0;
    bool plain = textKernels(isa).sumPlainDecimals(text, &other);
    EXPECT_EQ(plain ? describe(other) : "no", result) << isaName(isa) << " on \"" << text << "\"";
  }
  EXPECT_EQ(wordsSumOf(text, ' ', 0, text.size()), result) << "masked, on \"" << text << "\"";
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
      {"010", "no"},                                                     // octal to "%i"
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

TEST(PlainDecimalSum, LongerWordsFirstMetInALaterBlock) {
  // The first places are summed in every block; a place further on starts
  // where its first word is, which may be many blocks in: its digits and the
  // blocks after it must all count.
  struct Case {
    int shortWords;  // two-digit words before the long one
    const char* longWord;
  };
  for (const Case& c : {Case{0, "12345"}, Case{21, "12345"}, Case{40, "999999999999999999"},
                        Case{100, "100"}, Case{100, "7"}}) {
    std::string text;
    PlainDecimalTotal expected = 0;
    for (int w = 0; w < c.shortWords; ++w) {
      text += "42 ";
      expected += 42;
    }
    text += c.longWord;
    expected += std::stoull(c.longWord);
    for (int w = 0; w < 30; ++w) {
      text += " 7";
      expected += 7;
    }
    EXPECT_EQ(sumOf(text), describe(expected)) << c.shortWords << " " << c.longWord;
  }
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

TEST(PlainDecimalSum, WordsSeparatedByMasks) {
  // A byte that the masks mark separates whatever it is; the span ends cut
  // words, and what lies past them is never taken.
  struct Case {
    std::string text;
    size_t from, to;
    const char* sum;
  } cases[] = {
      {"12\\34\\\n 5", 0, 9, "51"},  // backslashes marked, as a block's cut ones
      {"12\\\r\n 3", 0, 7, "15"},   {"123 456 789", 1, 9, "486"},  // "23 456 7"
      {"12 3x", 0, 4, "15"},  // the byte past `to` is not plain, and not read as a word
      {"x12 3", 1, 5, "15"},        {"10 05", 4, 5, "5"},  // "5": the leading 0 lies before `from`
      {"10 05", 3, 5, "no"},        {"7 8", 1, 2, "0"},    // only a separator
      {"7 8", 2, 2, "0"},                                  // nothing
      {"1\\a", 0, 3, "no"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(wordsSumOf(c.text, '\\', c.from, c.to), c.sum)
        << "[" << c.from << ", " << c.to << ") of \"" << c.text << "\"";
  }
}

TEST(PlainDecimalSum, MaskedSpansAgreeWithTheirTextWithBlanks) {
  // Random texts with marked backslashes and spans at random offsets: the
  // masked sum of [from, to) is the plain sum of that part of the text once
  // every marked byte is a blank.
  std::mt19937_64 random(77);
  const char alphabet[] = {'1', '2', '9', '0', '0', ' ', ' ', '\\', '\n', '\r', '-', 'x'};
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int length = static_cast<int>(random() % 300);
    const size_t odd = round % 3 == 0 ? sizeof alphabet : sizeof alphabet - 2;
    for (int i = 0; i < length; ++i) text.push_back(alphabet[random() % odd]);
    size_t from = text.empty() ? 0 : random() % (text.size() + 1);
    size_t to = from + (text.size() == from ? 0 : random() % (text.size() - from + 1));
    std::string blanked = text;
    for (char& c : blanked) {
      if (c == '\\') c = ' ';
    }
    PlainDecimalTotal want = 0;
    bool plain = sumPlainDecimalsScalar(std::string_view(blanked).substr(from, to - from), &want);
    ASSERT_EQ(wordsSumOf(text, '\\', from, to), plain ? describe(want) : "no")
        << "[" << from << ", " << to << ") of \"" << text << "\"";
  }
}

}  // namespace

namespace {

TEST(PlainDecimalSum, ShortWordsAtEverySpanEdge) {
  // Counts of up to four digits take a path of their own on some rows, and a
  // longer word, a leading 0 or another byte send the span back to the
  // general one. Words of each length stand across the 32- and 64-byte
  // edges, and the span starts and ends at every offset near them, cutting
  // words; every row must give what the scalar row gives.
  const std::vector<std::string> words = {"7", "0", "42", "905", "1000", "9999", "12345", "07"};
  std::mt19937_64 random(5);
  for (int round = 0; round < 200; ++round) {
    std::string text;
    while (text.size() < 200) {
      // Mostly short words; now and then one that is not.
      const size_t pick = random() % (round % 4 == 0 ? words.size() : words.size() - 2);
      text += words[pick];
      text += round % 3 == 0 ? (random() % 5 == 0 ? "\\\n " : " ") : "  ";
    }
    const std::vector<char> exact(text.begin(), text.end());
    const std::vector<uint64_t> masks = separatorMasks(text, '\\');
    for (size_t from : {size_t{0}, size_t{1}, size_t{31}, size_t{33}, size_t{63}, size_t{64}}) {
      for (size_t to = from; to <= text.size(); to += 1 + random() % 7) {
        PlainDecimalTotal want = 0;
        const bool plain =
            sumPlainDecimalWordsScalar(exact.data(), exact.size(), masks.data(), from, to, &want);
        for (Isa isa : availableIsas()) {
          PlainDecimalTotal got = 0;
          const bool gotPlain = textKernels(isa).sumPlainDecimalWords(exact.data(), exact.size(),
                                                                      masks.data(), from, to, &got);
          ASSERT_EQ(gotPlain ? describe(got) : "no", plain ? describe(want) : "no")
              << isaName(isa) << " on [" << from << ", " << to << ") of \"" << text << "\"";
        }
      }
    }
  }
  // A digit the masks mark separates words like any separator.
  EXPECT_EQ(wordsSumOf("15 25 3", '5', 0, 7), "6");
  EXPECT_EQ(wordsSumOf(std::string(40, ' ') + "1525 3", '5', 0, 46), "6");
}

}  // namespace
