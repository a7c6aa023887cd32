/*
 * Checks the word-block kernels and the set-bit lookup against simple reference code. For each
 * text, plainBlocks works out the expected blocks one byte at a time, and expectSameBlocks
 * compares them with what every entry of versions() writes. The texts are of chosen lengths, hold
 * a run of each byte value, or are random mixes from a fixed seed. The set-bit test stands apart
 * and compares nthSetBit with nthSetBitScalar.
 */
#include "text/whitespace_mask.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/chars.h"
#include "text/isa.h"
#include "text/text_kernels.h"

namespace {

// The blocks of `text` byte by byte.
std::vector<WordBlock> plainBlocks(const std::string& text, int* count) {
  // Every bit begins as space, so the bits past the end of the text stay set. A text of 64 bytes
  // gives two blocks, the second all space with no starts.
  std::vector<WordBlock> blocks(text.size() / 64 + 1, WordBlock{~uint64_t{0}, 0, 0});
  *count = 0;
  for (size_t b = 0; b < blocks.size(); ++b) {
    blocks[b].before = *count;
    for (size_t k = 0; k < 64 && 64 * b + k < text.size(); ++k) {
      size_t i = 64 * b + k;
      if (!isSpace(text[i])) {
        blocks[b].space &= ~(uint64_t{1} << k);
        // The previous byte is looked up in the text, not in the block, so a word running from
        // byte 63 into byte 64 gets no second start.
        if (i == 0 || isSpace(text[i - 1])) {
          blocks[b].starts |= uint64_t{1} << k;
          ++*count;
        }
      }
    }
  }
  return blocks;
}

// Every version of wordBlocks that this CPU runs, by name.
std::vector<std::pair<const char*, WordBlocksFunction>> versions() {
  std::vector<std::pair<const char*, WordBlocksFunction>> v = {{"chosen", wordBlocks}};
  for (Isa isa : availableIsas()) v.push_back({isaName(isa), textKernels(isa).wordBlocks});
  return v;
}

void expectSameBlocks(const std::string& text, const std::string& what) {
  int expectedCount;
  std::vector<WordBlock> expected = plainBlocks(text, &expectedCount);
  // The text alone in an allocation of its own size: a read past its end is
  // an error under AddressSanitizer.
  std::unique_ptr<char[]> exact(new char[text.size() + (text.empty() ? 1 : 0)]);
  text.copy(exact.get(), text.size());
  for (auto [name, function] : versions()) {
    // The filler exposes fields left unwritten, and the spare block at the end must still hold -7,
    // which no word count can be.
    std::vector<WordBlock> blocks(expected.size() + 1, WordBlock{0x5a5a, 0x5a5a, -7});
    ASSERT_EQ(function(exact.get(), text.size(), blocks.data()), expectedCount) << name << what;
    for (size_t b = 0; b < expected.size(); ++b) {
      ASSERT_EQ(blocks[b].space, expected[b].space) << name << what << " block " << b;
      ASSERT_EQ(blocks[b].starts, expected[b].starts) << name << what << " block " << b;
      ASSERT_EQ(blocks[b].before, expected[b].before) << name << what << " block " << b;
    }
    EXPECT_EQ(blocks.back().before, -7) << name << what << ": a block too many";
  }
}

TEST(WordBlocks, EveryVersionAgreesWithTheBytes) {
  // Lengths around the block size, where the last part is read shifted.
  for (size_t n : {0, 1, 2, 31, 32, 63, 64, 65, 100, 127, 128, 129, 191, 640}) {
    expectSameBlocks(std::string(n, 'x'), " words " + std::to_string(n));
    expectSameBlocks(std::string(n, ' '), " blanks " + std::to_string(n));
    std::string alternating;
    for (size_t i = 0; i < n; ++i) alternating += i % 2 ? ' ' : '7';
    expectSameBlocks(alternating, " alternating " + std::to_string(n));
  }
  // Every byte value next to a blank, among them 9..13, 8, 14, 127, 128, 255.
  for (int c = 0; c < 256; ++c) {
    // The run fills offsets 2 to 71 and so crosses from block 0 into block 1. A blank byte value
    // gives two words, any other three.
    std::string text = "a " + std::string(70, static_cast<char>(c)) + " b";
    expectSameBlocks(text, " byte " + std::to_string(c));
  }
  std::mt19937 rng(11);
  const char alphabet[] = {'1',  '.',  '-',    ' ',    ' ',    '\t', '\n',   '\r',   '\v',
                           '\f', '\0', '\x08', '\x0e', '\x1f', '!',  '\x80', '\xa0', '\xff'};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int len = static_cast<int>(rng() % 400); len > 0; --len) {
      text.push_back(rng() % 3 ? '7' : alphabet[rng() % sizeof alphabet]);
    }
    expectSameBlocks(text, " round " + std::to_string(round));
  }
}

TEST(NthSetBit, AgreesWithClearingBitByBit) {
  std::mt19937_64 rng(5);
  std::vector<uint64_t> words = {1,
                                 uint64_t{1} << 63,
                                 ~uint64_t{0},
                                 0x8000000000000001u,
                                 0x00ff00000000ff00u,
                                 0x0101010101010101u};
  for (int i = 0; i < 2000; ++i) {
    uint64_t x = rng();
    // Each bit survives the two extra masks one time in four, leaving about 8 of 64 set.
    words.push_back(i % 3 == 0 ? x & rng() & rng() : x);  // sparse ones too
  }
  for (uint64_t x : words) {
    for (int k = 0; k < bitCount(x); ++k) {
      ASSERT_EQ(nthSetBit(x, k), nthSetBitScalar(x, k)) << std::hex << x << std::dec << " " << k;
    }
  }
  EXPECT_EQ(nthSetBit(~uint64_t{0}, 63), 63);
  // Here k counts from zero over bits 0 and 63, so k = 1 gives 63.
  EXPECT_EQ(nthSetBit(0x8000000000000001u, 1), 63);
}

}  // namespace
