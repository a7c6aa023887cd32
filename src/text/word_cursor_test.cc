/*
 * Compares the words WordCursor finds with those that wordStart() and wordEnd() find by number,
 * and countByte with its scalar loop. walk and everyWord both build separator masks from the text,
 * then drive the cursor through advance() or nextWord(). reference needs no masks and looks up
 * each word number afresh, so it shares no cursor state with them. The random texts come from
 * fixed seeds.
 */
#include "text/word_cursor.h"

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/isa.h"
#include "text/text_kernels.h"
#include "text/whitespace_mask.h"
#include "text/words.h"

namespace {

// Every step-th word (from word `first`) as the cursor finds it, and as
// wordStart()/wordEnd() find it.
std::vector<std::string> walk(const std::string& text, int first, int step) {
  std::vector<std::string> words;
  // The cursor needs a last mask with at least one bit past the text, or the search for the end of
  // a final word would run off the masks. For 64 bytes that means two masks, the second built from
  // a length of 0.
  std::vector<uint64_t> masks(text.size() / 64 + 1);
  for (size_t j = 0; j < masks.size(); ++j) {
    masks[j] = whitespaceBits64(text.data() + 64 * j, std::min<size_t>(64, text.size() - 64 * j));
  }
  WordCursor cursor(masks.data(), masks.size());
  for (size_t start = cursor.advance(first); start != std::string_view::npos;
       start = cursor.advance(step)) {
    words.push_back(text.substr(start, cursor.wordEnd(start) - start));
  }
  return words;
}

// Every word through nextWord().
std::vector<std::string> everyWord(const std::string& text) {
  std::vector<std::string> words;
  std::vector<uint64_t> masks(text.size() / 64 + 1);
  for (size_t j = 0; j < masks.size(); ++j) {
    masks[j] = whitespaceBits64(text.data() + 64 * j, std::min<size_t>(64, text.size() - 64 * j));
  }
  WordCursor cursor(masks.data(), masks.size());
  size_t end = 0;
  for (size_t start = cursor.nextWord(&end); start != WordCursor::npos;
       start = cursor.nextWord(&end)) {
    words.push_back(text.substr(start, end - start));
  }
  return words;
}

std::vector<std::string> reference(const std::string& text, int first, int step) {
  std::vector<std::string> words;
  for (int n = first; wordStart(text, n) != std::string_view::npos; n += step) {
    words.push_back(text.substr(wordStart(text, n), wordEnd(text, n) - wordStart(text, n)));
  }
  return words;
}

TEST(WordCursor, StepsLikeWordStart) {
  EXPECT_EQ(walk("10 20  30\t40\n", 1, 1), (std::vector<std::string>{"10", "20", "30", "40"}));
  // After "d" the step of 2 passes "e" and runs out of masks, so the walk ends there.
  EXPECT_EQ(walk("  a b c d e", 2, 2), (std::vector<std::string>{"b", "d"}));
  EXPECT_TRUE(walk("", 1, 1).empty());
  EXPECT_TRUE(walk("   ", 1, 1).empty());
  EXPECT_TRUE(walk("a b", 3, 1).empty());
  std::string longWord(150, 'x');
  // The long word ends at offset 150, in mask 2, so its end is found only after masks 0 and 1 turn
  // out to hold no separator.
  EXPECT_EQ(walk(longWord + " y", 1, 1), (std::vector<std::string>{longWord, "y"}));
}

TEST(WordCursor, AgreesWithWordStartOnRandomText) {
  std::mt19937 rng(7);
  const char alphabet[] = {'1', '2', ' ', ' ', '\t', '\n', '\r', 'x', '\xe9', '\0', '\v'};
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    // Long texts and long steps pass whole masks by their bit counts.
    const bool passesMasks = round % 4 == 0;
    for (int len = static_cast<int>(rng() % (passesMasks ? 3000 : 300)); len > 0; --len) {
      text.push_back(alphabet[rng() % sizeof alphabet]);
    }
    int first = 1 + static_cast<int>(rng() % 5);
    // advance() skips by bit counts only for n above 16, so steps up to 200 reach that path, while
    // steps up to 7 clear starts one by one.
    int step = 1 + static_cast<int>(rng() % (passesMasks ? 200 : 7));
    ASSERT_EQ(walk(text, first, step), reference(text, first, step)) << round;
    ASSERT_EQ(everyWord(text), reference(text, 1, 1)) << round;
  }
}

}  // namespace

namespace {

TEST(WhitespaceMask, CountByteAgreesWithTheScalarLoop) {
  std::mt19937 rng(7);
  for (size_t n : {0, 1, 15, 16, 17, 255 * 16, 255 * 16 + 1, 10000}) {
    std::string text(n, 'x');
    for (char& c : text) c = "ab\n\n\xff"[rng() % 5];
    for (size_t offset : {0, 1, 3}) {
      // Without this, n - offset would wrap round to a huge size. An offset equal to n is kept and
      // tests an empty range.
      if (offset > n) continue;
      size_t want = countByteScalar(text.data() + offset, n - offset, '\n');
      EXPECT_EQ(countByte(text.data() + offset, n - offset, '\n'), want) << n << " " << offset;
      for (Isa isa : availableIsas()) {
        EXPECT_EQ(textKernels(isa).countByte(text.data() + offset, n - offset, '\n'), want)
            << isaName(isa) << " " << n << " " << offset;
      }
    }
  }
  // Every byte matches, and 70000 is more than a 16-bit total could hold.
  std::string allFeeds(70000, '\n');
  EXPECT_EQ(countByte(allFeeds.data(), allFeeds.size(), '\n'), 70000u);
}

}  // namespace
