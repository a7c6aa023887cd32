#include "spectra/spectrum_text.h"

#include <gtest/gtest.h>

#include "text/words.h"

#include <random>
#include <string>
#include <vector>

#include "text/chars.h"
#include "text/word_cursor.h"

namespace {

// The plain assembling that the raw text stands for: each line a piece (one
// final CR set aside, leading whitespace dropped, a final backslash removed
// or else the trailing whitespace), the pieces joined by blanks.
std::string plainAssemble(const std::vector<std::string>& lines, BlockOrigin origin) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string_view piece = lines[i];
    if (!piece.empty() && piece.back() == '\r') piece.remove_suffix(1);
    while (!piece.empty() && isSpace(piece.front())) piece.remove_prefix(1);
    if (!piece.empty() && piece.back() == '\\') {
      piece.remove_suffix(1);
    } else {
      while (!piece.empty() && isSpace(piece.back())) piece.remove_suffix(1);
    }
    if (origin == BlockOrigin::SpecFile ? !text.empty() : i > 0) text.push_back(' ');
    text.append(piece);
  }
  return text;
}

// Word starts and ends of a plain text.
std::vector<std::pair<size_t, size_t>> plainWords(const std::string& text) {
  std::vector<std::pair<size_t, size_t>> words;
  for (size_t i = 0; i < text.size();) {
    if (isSpace(text[i])) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && !isSpace(text[end])) ++end;
    words.emplace_back(i, end);
    i = end;
  }
  return words;
}

std::string written(const std::function<void(BufferedWriter*)>& write, size_t capacity) {
  std::string sink;
  BufferedWriter out(capacity);
  out.attachMemory(&sink);
  write(&out);
  (void)out.flush();
  return sink;
}

// Random blocks: lines of blanks, tabs, CRs, digits, backslashes and other
// bytes, every line but the last ending in a backslash (and maybe a CR).
std::vector<std::string> randomBlock(std::mt19937* rng, int mostLines = 6, int mostBytes = 40) {
  const char alphabet[] = {' ', ' ', ' ', '\t', '\r', '1', '2', 'x', '\\', '\0', '\v'};
  std::vector<std::string> lines(1 + (*rng)() % mostLines);
  for (size_t i = 0; i < lines.size(); ++i) {
    for (int n = static_cast<int>((*rng)() % mostBytes); n > 0; --n) {
      lines[i].push_back(alphabet[(*rng)() % sizeof alphabet]);
    }
    if (i + 1 < lines.size()) {
      lines[i] += (*rng)() % 4 == 0 ? "\\\r" : "\\";
    } else if (!lines[i].empty() && ((*rng)() % 3 == 0)) {
      lines[i].back() = '\\';  // a block cut by the end of the input
    }
  }
  return lines;
}

bool lastLineContinues(const std::vector<std::string>& lines) {
  std::string_view last = lines.back();
  if (!last.empty() && last.back() == '\r') last.remove_suffix(1);
  return !last.empty() && last.back() == '\\';
}

// Every way of writing from the raw text agrees with the plain assembling, for
// texts taken by view and by copy, and output buffers large and small.
TEST(SpectrumText, WritersAgreeWithThePlainAssembling) {
  std::mt19937 rng(5);
  for (int round = 0; round < 4000; ++round) {
    const std::vector<std::string> lines = randomBlock(&rng);
    const BlockOrigin origin = round % 2 ? BlockOrigin::SpecFile : BlockOrigin::SeparateFile;
    const std::string plain = plainAssemble(lines, origin);
    std::string raw = lines[0];
    for (size_t i = 1; i < lines.size(); ++i) raw += "\n" + lines[i];

    SpectrumText copied;
    copied.startLines(origin);
    for (const std::string& line : lines) copied.appendLine(line);
    SpectrumText viewed;
    std::string buffer = raw + "\nnext";
    size_t length = 0;
    const bool viewable = !lastLineContinues(lines);
    if (viewable) {
      ASSERT_TRUE(viewed.viewBlock(buffer, origin, &length)) << round;
      ASSERT_EQ(length, raw.size()) << round;
    }
    for (SpectrumText* text : {&copied, &viewed}) {
      if (text == &viewed && !viewable) continue;
      ASSERT_EQ(text->assembled(), plain) << round;
      ASSERT_EQ(text->wordCount(), countWords(plain)) << round;
      for (size_t capacity : {size_t{8}, size_t{1} << 16}) {
        ASSERT_EQ(written([&](BufferedWriter* out) { text->writeAssembled(out); }, capacity), plain)
            << round << " " << capacity;
      }
      const std::vector<std::pair<size_t, size_t>> words = plainWords(plain);
      WordCursor cursor(text->wordMasks(), maskChunks(text->raw().size()));
      std::vector<std::pair<size_t, size_t>> rawWords;
      for (size_t s = cursor.advance(1); s != WordCursor::npos; s = cursor.advance(1)) {
        rawWords.emplace_back(s, cursor.wordEnd(s));
      }
      ASSERT_EQ(rawWords.size(), words.size()) << round;
      for (size_t w = 0; w < words.size(); ++w) {
        ASSERT_EQ(text->raw().substr(rawWords[w].first, rawWords[w].second - rawWords[w].first),
                  plain.substr(words[w].first, words[w].second - words[w].first))
            << round;
      }
      if (words.empty()) continue;
      size_t i = rng() % words.size();
      size_t j = i + rng() % (words.size() - i);
      for (size_t capacity : {size_t{8}, size_t{1} << 16}) {
        ASSERT_EQ(written(
                      [&](BufferedWriter* out) {
                        text->writeSpan(rawWords[i].first, rawWords[j].second, out);
                      },
                      capacity),
                  plain.substr(words[i].first, words[j].second - words[i].first))
            << round;
        ASSERT_EQ(written(
                      [&](BufferedWriter* out) {
                        text->writeSpan(rawWords[i].first, text->raw().size(), out);
                      },
                      capacity),
                  plain.substr(words[i].first))
            << round;
      }
    }
  }
}

// Words found one by one, with the masks made only as far as each needs:
// the same words as a walk over all masks finds, in any order of calls, and
// the masks made so far the same as those made at once. Long blocks, so
// that the masks are made in several steps.
TEST(SpectrumText, WordsFoundAsFarAsTheyAreNeeded) {
  std::mt19937 rng(17);
  for (int round = 0; round < 1500; ++round) {
    const std::vector<std::string> lines = randomBlock(&rng, 80, 70);
    const BlockOrigin origin = round % 2 ? BlockOrigin::SpecFile : BlockOrigin::SeparateFile;
    SpectrumText lazy, whole;
    lazy.startLines(origin);
    whole.startLines(origin);
    for (const std::string& line : lines) {
      lazy.appendLine(line);
      whole.appendLine(line);
    }
    const size_t chunks = maskChunks(whole.raw().size());
    const std::vector<uint64_t> masks(whole.wordMasks(), whole.wordMasks() + chunks);
    std::vector<std::pair<size_t, size_t>> words;
    WordCursor cursor(masks.data(), chunks);
    for (size_t s = cursor.advance(1); s != WordCursor::npos; s = cursor.advance(1)) {
      words.emplace_back(s, cursor.wordEnd(s));
    }
    const int64_t count = static_cast<int64_t>(words.size());
    for (int call = 0; call < 6; ++call) {
      // Ascending most of the time, sometimes back, sometimes past the end.
      const int64_t n =
          call % 3 == 2 ? 1 + static_cast<int64_t>(rng() % (count + 3)) : count * call / 5 + 1;
      if (round % 3 == 0) {
        size_t made = 0;
        const uint64_t* prefix = lazy.wordMasksThrough(n, &made);
        ASSERT_LE(made, chunks);
        ASSERT_EQ(std::vector<uint64_t>(prefix, prefix + made),
                  std::vector<uint64_t>(masks.begin(), masks.begin() + made))
            << round;
        WordCursor inPrefix(prefix, made);
        for (int64_t w = 0; w < std::min(n, count); ++w) {
          size_t s = inPrefix.advance(1);
          ASSERT_EQ(s, words[w].first) << round << " word " << w + 1 << " of " << n;
          ASSERT_EQ(inPrefix.wordEnd(s), words[w].second) << round;
        }
      }
      size_t start = 0, end = 0;
      const bool found = lazy.findWord(n, &start, &end);
      ASSERT_EQ(found, n <= count) << round << " word " << n;
      if (found) {
        ASSERT_EQ(start, words[n - 1].first) << round << " word " << n;
        ASSERT_EQ(end, words[n - 1].second) << round << " word " << n;
      }
    }
    EXPECT_FALSE(lazy.findWord(0, nullptr, nullptr));
    // Counted after all masks were made without counting.
    size_t start = 0, end = 0;
    ASSERT_EQ(whole.findWord(count, &start, &end), count > 0) << round;
    if (count > 0) {
      EXPECT_EQ(start, words.back().first) << round;
      EXPECT_EQ(end, words.back().second) << round;
    }
    // The rest of the masks, made after some were counted.
    ASSERT_EQ(std::vector<uint64_t>(lazy.wordMasks(), lazy.wordMasks() + chunks), masks) << round;
  }
}

TEST(SpectrumText, ViewNeedsTheLastLineFeed) {
  SpectrumText text;
  size_t length = 0;
  EXPECT_FALSE(text.viewBlock("1 2\\\n3", BlockOrigin::SpecFile, &length));
  EXPECT_EQ(text.assembled(), "");
  ASSERT_TRUE(text.viewBlock("1 2\\\r\n3\r\nx", BlockOrigin::SpecFile, &length));
  EXPECT_EQ(length, 8u);
  EXPECT_EQ(text.assembled(), "1 2 3");
  EXPECT_EQ(text.pieceCount(), 2u);
}

TEST(SpectrumText, KeepCopiesAView) {
  std::string buffer = "7 8\\\n 9\nrest";
  SpectrumText text;
  size_t length = 0;
  ASSERT_TRUE(text.viewBlock(buffer, BlockOrigin::SpecFile, &length));
  text.keep();
  buffer.assign(buffer.size(), '#');
  EXPECT_EQ(text.assembled(), "7 8 9");
  EXPECT_EQ(written([&](BufferedWriter* out) { text.writeAssembled(out); }, 64), "7 8 9");
}

}  // namespace
