#include "spectra/block_scan.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "text/chars.h"

namespace {

// The plain readings the kernels are held to.
size_t plainBlockEnd(const std::string& text, std::vector<size_t>* breaks) {
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\n') continue;
    std::string line = text.substr(0, i);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.empty() || line.back() != '\\') return i;
    breaks->push_back(i);
  }
  return static_cast<size_t>(-1);
}

std::vector<uint64_t> plainMasks(const std::string& text) {
  std::vector<uint64_t> masks(maskChunks(text.size()), 0);
  for (size_t i = 0; i < 64 * masks.size(); ++i) {
    if (i >= text.size() || isSpace(text[i])) masks[i / 64] |= uint64_t{1} << (i % 64);
  }
  return masks;
}

// Running counts of word starts: a byte that is no separator after one that
// is (or at the start).
std::vector<size_t> plainWordCounts(const std::vector<uint64_t>& masks) {
  std::vector<size_t> before = {0};
  size_t count = 0;
  bool previous = true;
  for (size_t i = 0; i < 64 * masks.size(); ++i) {
    const bool separator = (masks[i / 64] >> (i % 64)) & 1;
    if (previous && !separator) ++count;
    previous = separator;
    if (i % 64 == 63) before.push_back(count);
  }
  return before;
}

std::vector<const BlockScanKernels*> kernelsToTest() {
  std::vector<const BlockScanKernels*> all;
  for (Isa isa : availableIsas()) all.push_back(&blockScanKernels(isa));
  return all;
}

// Texts where continuations, CRs and line feeds fall on every position of a
// 64-byte chunk, at every length around the chunk edges.
TEST(BlockScan, KernelsAgreeWithThePlainReading) {
  std::mt19937 rng(11);
  const char alphabet[] = {'\\', '\\', '\n', '\n', '\r', ' ', '1', '\t', '\0', '\xff', '\v'};
  for (int round = 0; round < 3000; ++round) {
    std::string text;
    for (int n = static_cast<int>(rng() % 300); n > 0; --n) {
      text.push_back(alphabet[rng() % sizeof alphabet]);
    }
    std::vector<size_t> wantBreaks;
    size_t wantEnd = plainBlockEnd(text, &wantBreaks);
    std::vector<uint64_t> wantMasks = plainMasks(text);
    for (const BlockScanKernels* k : kernelsToTest()) {
      // An exact allocation, so that a read past the text shows under ASan.
      std::vector<char> exact(text.begin(), text.end());
      LineBreaks breaks;
      ASSERT_EQ(k->findBlockEnd(exact.data(), exact.size(), &breaks), wantEnd)
          << k->name << " " << round;
      if (wantEnd != static_cast<size_t>(-1)) {
        ASSERT_EQ(std::vector<size_t>(breaks.begin(), breaks.end()), wantBreaks)
            << k->name << " " << round;
      }
      std::vector<uint64_t> masks(maskChunks(text.size()), 0);
      k->whitespaceMasks(exact.data(), exact.size(), masks.data());
      ASSERT_EQ(masks, wantMasks) << k->name << " " << round;
      // The whole chunks alone, and the word counts, in two calls that meet
      // at a chunk in the middle.
      std::vector<uint64_t> chunks(text.size() / 64, 0);
      k->whitespaceChunks(exact.data(), chunks.size(), chunks.data());
      ASSERT_EQ(chunks, std::vector<uint64_t>(wantMasks.begin(), wantMasks.begin() + chunks.size()))
          << k->name << " " << round;
      std::vector<size_t> before(masks.size() + 1, 999);
      before[0] = 0;
      const size_t middle = masks.size() / 2;
      k->countWordStarts(masks.data(), 0, middle, before.data());
      k->countWordStarts(masks.data(), middle, masks.size(), before.data());
      ASSERT_EQ(before, plainWordCounts(wantMasks)) << k->name << " " << round;
    }
  }
}

}  // namespace
