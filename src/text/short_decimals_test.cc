/*
 * Checks the short-number reader on fixed texts and on random ones. Both go through readAll(),
 * which runs the chosen version and then each available instruction set on the same text, and
 * demands equal results. The random test compares the values with wordsOf(), a plain byte-by-byte
 * reader, and then looks at the text after the stop for a reason to stop there. The generator has
 * a fixed seed, so a failing round can be repeated.
 */
#include "text/short_decimals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "text/chars.h"
#include "text/isa.h"
#include "text/text_kernels.h"

namespace {

// The reference reader: splits at whitespace and converts with std::stoll, which throws on a word
// such as "x". It is therefore given only the part of a text that was already consumed.
std::vector<int64_t> wordsOf(const std::string& text) {
  std::vector<int64_t> values;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && isSpace(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !isSpace(text[j])) ++j;
    if (j > i) values.push_back(std::stoll(text.substr(i, j - i)));
    i = j;
  }
  return values;
}

struct Read {
  std::vector<int64_t> values;
  size_t bytes;
};

// The default room is far larger than the buffer, which still suffices: a word takes at least one
// byte, so no text holds more words than text.size().
Read readAll(const std::string& text, size_t room = 1 << 20) {
  std::vector<int64_t> out(text.size() + 1);
  ShortDecimalRun run = readShortDecimals(text, out.data(), room);
  // Every version the processor runs reads the same.
  for (Isa isa : availableIsas()) {
    std::vector<int64_t> other(text.size() + 1);
    ShortDecimalRun again = textKernels(isa).readShortDecimals(text, other.data(), room);
    EXPECT_EQ(again.bytes, run.bytes) << isaName(isa) << " " << text;
    EXPECT_EQ(again.largest, run.largest) << isaName(isa) << " " << text;
    // The four-iterator form of std::equal also compares the lengths, so a different word count
    // fails here too.
    EXPECT_TRUE(std::equal(other.begin(), other.begin() + static_cast<long>(again.words),
                           out.begin(), out.begin() + static_cast<long>(run.words)))
        << isaName(isa) << " " << text;
  }
  out.resize(run.words);
  uint64_t largest = 0;
  for (int64_t v : out) largest = std::max(largest, static_cast<uint64_t>(v));
  EXPECT_EQ(run.largest, largest) << text;
  return {out, run.bytes};
}

TEST(ShortDecimals, ReadsShortPlainNumbersOnly) {
  struct Case {
    std::string text;
    size_t words;  // read before stopping
    size_t bytes;
  } cases[] = {
      {"", 0, 0},
      {"  \t\r\n", 0, 5},
      {"1 22 333 0 4444", 5, 15},
      {"12345678 1", 2, 10},  // 8 digits
      {"123456789 1", 0, 0},  // 9: the block is left to the caller
      {"1 010", 0, 0},
      {"1 -2", 0, 0},
      {"1 2.5", 0, 0},
      {"1 x", 0, 0},
  };
  // A block is taken or refused whole: "1 x" reads nothing, although its first word is good.
  for (const Case& c : cases) {
    Read r = readAll(c.text);
    EXPECT_EQ(r.values.size(), c.words) << c.text;
    EXPECT_EQ(r.bytes, c.bytes) << c.text;
  }
}

TEST(ShortDecimals, RandomTextsAreReadUpToTheBlockBeforeABadWord) {
  std::mt19937_64 random(7);
  const char* blanks[] = {" ", " ", "\t", "  ", "\r\n", "\n ", "   \t  "};
  for (int round = 0; round < 4000; ++round) {
    std::string text = round % 3 == 0 ? " " : "";
    const int words = static_cast<int>(random() % 200);
    for (int w = 0; w < words; ++w) {
      // Words have 1 to 4 digits in three rounds of four and 1 to 9 in the fourth, so five-digit
      // runs and words too long to be read both occur.
      std::string word = std::to_string(random()).substr(0, 1 + random() % (round % 4 ? 4 : 9));
      if (word[0] == '0') word.resize(1);
      text += word;
      // Even rounds with words end right after the last digit, so the end of the text must end a
      // word.
      if (w + 1 < words || round % 2) text += blanks[random() % 7];
    }
    if (round % 4 == 1 && !text.empty()) text[random() % text.size()] = "-.x"[random() % 3];
    const size_t room = round % 7 == 0 ? random() % 100 : 1 << 20;
    Read r = readAll(text, room);
    std::string done = text.substr(0, r.bytes);
    // What was read are the first words, and the rest starts at a word or ends.
    std::vector<int64_t> all = wordsOf(done);
    EXPECT_EQ(r.values, all) << text;
    EXPECT_TRUE(r.bytes == text.size() || r.bytes == 0 || isSpace(text[r.bytes - 1])) << text;
    EXPECT_LE(r.values.size(), room);
    // It stops only where it must: a bad byte, a long word or more words
    // than the room left within the next 64 bytes.
    if (r.bytes < text.size()) {
      // Nine bytes past the block are enough to see that a word starting at byte 63 has more than
      // 8 digits.
      std::string next = text.substr(r.bytes, 64 + 9);
      bool reason = next.find_first_of("-.x") != std::string::npos;
      size_t starts = 0;
      for (size_t i = 0, run = 0; i < next.size(); ++i) {
        run = isSpace(next[i]) ? 0 : run + 1;
        reason = reason || run > 8;
        // Only words that start within the 64 bytes need room; run is 1 at the first byte of a
        // word.
        starts += i < 64 && run == 1;
      }
      // The subtraction is unsigned and relies on the bound on r.values.size() checked above.
      reason = reason || starts > room - r.values.size();
      EXPECT_TRUE(reason) << text << " stopped at " << r.bytes;
    }
  }
}

}  // namespace
