// The SIMD kernels of the floors against their scalar twin, on texts that
// put separators, digits, backslashes and line ends at every position of a
// 64-byte chunk and across chunk ends.

#include "floor_kernels.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace floors {
namespace {

std::vector<Kernels> simdKernels() {
  std::vector<Kernels> k = {sse2Kernels()};
  if (cpuHasAvx2()) k.push_back(avx2Kernels());
  return k;
}

// Random text of `n` bytes from `alphabet`, with 64 readable bytes after it.
std::string randomText(std::mt19937* rng, size_t n, const std::string& alphabet) {
  std::string s(n + 64, 'x');
  for (size_t i = 0; i < n; ++i) s[i] = alphabet[(*rng)() % alphabet.size()];
  return s;
}

TEST(FloorKernels, SeparatorsMatchScalar) {
  std::mt19937 rng(1);
  const Kernels scalar = scalarKernels();
  for (const Kernels& k : simdKernels()) {
    for (size_t n : {0, 1, 63, 64, 65, 127, 128, 300}) {
      std::string s = randomText(&rng, n, std::string("0123456789 \\\n\t\x01\x7f\x80\xff@A-", 22));
      std::vector<uint64_t> want(n / 64 + 1), got(n / 64 + 1);
      scalar.separators(s.data(), n, want.data());
      k.separators(s.data(), n, got.data());
      EXPECT_EQ(want, got) << k.name << " n=" << n;
      // Bytes at and past n are separators: the last word has an end.
      EXPECT_NE(want.back() >> (n % 64), 0u);
    }
  }
}

TEST(FloorKernels, ScanBlockFindsTheEndAfterContinuations) {
  // A block of 40 continuation lines, each 40..90 bytes, then a line that
  // does not belong to it; its end must lie before `limit`.
  std::mt19937 rng(2);
  for (const Kernels& k : simdKernels()) {
    for (int round = 0; round < 50; ++round) {
      std::string block = "@A";
      for (int line = 0; line < 40; ++line) {
        block += randomText(&rng, 40 + rng() % 50, "0123456789 ").substr(0, 40 + rng() % 50);
        block += line + 1 < 40 ? "\\\n " : "\n";
      }
      std::string text = block + "1 2 3\n" + std::string(64, 'x');
      const char* limit = text.data() + text.size() - 64;
      BlockMasks want, got;
      ASSERT_TRUE(scalarKernels().scanBlock(text.data(), limit, &want));
      ASSERT_TRUE(k.scanBlock(text.data(), limit, &got)) << k.name;
      EXPECT_EQ(want.length, block.size());
      ASSERT_EQ(got.length, want.length) << k.name;
      for (size_t j = 0; j < want.chunks; ++j) {
        EXPECT_EQ(got.sep[j], want.sep[j]) << k.name << " chunk " << j;
        EXPECT_EQ(got.backslash[j], want.backslash[j]) << k.name << " chunk " << j;
        EXPECT_EQ(got.other[j], want.other[j]) << k.name << " chunk " << j;
        EXPECT_EQ(got.zero[j], want.zero[j]) << k.name << " chunk " << j;
      }
      // The same block cut before its end is refused.
      EXPECT_FALSE(k.scanBlock(text.data(), text.data() + block.size() - 1, &got)) << k.name;
    }
  }
}

TEST(FloorKernels, ABackslashAtAChunkEndContinuesTheBlock) {
  // The backslash is byte 63 of the first chunk, its line feed byte 0 of the next.
  std::string text = "@A" + std::string(61, '7') + "\\\n 5\n" + std::string(64, 'x');
  for (const Kernels& k : simdKernels()) {
    BlockMasks got;
    ASSERT_TRUE(k.scanBlock(text.data(), text.data() + text.size() - 64, &got)) << k.name;
    EXPECT_EQ(got.length, 68u) << k.name;
    EXPECT_EQ(got.backslash[0], uint64_t{1} << 63) << k.name;
  }
}

TEST(FloorKernels, DigitSumMatchesScalar) {
  std::mt19937 rng(3);
  for (const Kernels& k : simdKernels()) {
    for (size_t chunks : {1, 2, 7}) {
      std::string s = randomText(&rng, 64 * chunks, "0123456789");
      std::vector<uint64_t> select(chunks);
      for (uint64_t& m : select) m = (uint64_t{rng()} << 32) ^ rng();
      select[0] |= 1;  // byte 0 and byte 63 of the last chunk take part
      select[chunks - 1] |= uint64_t{1} << 63;
      EXPECT_EQ(k.digitSum(s.data(), select.data(), chunks),
                scalarKernels().digitSum(s.data(), select.data(), chunks))
          << k.name << " chunks=" << chunks;
    }
  }
}

TEST(FloorKernels, WordCursorStepsOverWholeChunks) {
  // 100 words "7 " (2 bytes each), so word w starts at 2 * (w - 1).
  std::string s;
  for (int i = 0; i < 100; ++i) s += "7 ";
  std::vector<uint64_t> masks(s.size() / 64 + 1);
  scalarKernels().separators(s.data(), s.size(), masks.data());
  WordCursor words(masks.data(), masks.size());
  EXPECT_EQ(words.advance(1), 0u);
  EXPECT_EQ(words.advance(40), 80u);   // word 41: past a whole chunk by its bit count
  EXPECT_EQ(words.advance(59), 198u);  // word 100, the last
  EXPECT_EQ(words.advance(1), WordCursor::npos);
  EXPECT_EQ(wordEnd(masks.data(), 198), 199u);
}

}  // namespace
}  // namespace floors
