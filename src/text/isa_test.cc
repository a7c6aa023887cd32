/*
 * Checks how an instruction set is picked and that the picked code classifies bytes correctly. A
 * table drives the choice from a request string and a list of available sets, then the choice made
 * for the running process is held against what the processor reports. Last, one template compares
 * the masks of each set, directly and through its kernel table, with masks built byte by byte.
 */
#include "text/isa.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "text/byte_masks.h"
#include "text/chars.h"
#include "text/text_kernels.h"

namespace {

TEST(Isa, ChoiceFollowsTheRequestAndTheProcessor) {
  const std::vector<Isa> all = {Isa::Scalar, Isa::Sse2, Isa::Avx2};
  const std::vector<Isa> noAvx2 = {Isa::Scalar, Isa::Sse2};
  const std::vector<Isa> scalarOnly = {Isa::Scalar};
  const std::string unknown = " names no instruction set; it takes scalar, sse2 or avx2.\n";
  // No request, null or empty, takes the last and widest set of the list. A request that cannot be
  // met yields Scalar plus a message, not the next best set: "avx2" on a list ending in Sse2 gives
  // Scalar. Names match exactly, so "AVX2" and "avx2 " are refused.
  struct Case {
    const char* requested;
    const std::vector<Isa>* available;
    Isa isa;
    std::string error;
  } cases[] = {
      {nullptr, &all, Isa::Avx2, ""},
      {"", &noAvx2, Isa::Sse2, ""},
      {nullptr, &scalarOnly, Isa::Scalar, ""},
      {"scalar", &all, Isa::Scalar, ""},
      {"sse2", &all, Isa::Sse2, ""},
      {"avx2", &all, Isa::Avx2, ""},
      {"avx2", &noAvx2, Isa::Scalar,
       "ERROR: SCANSIFT_ISA=avx2 asks for AVX2, which this processor lacks.\n"},
      {"sse2", &scalarOnly, Isa::Scalar,
       "ERROR: SCANSIFT_ISA=sse2 asks for SSE2, which this processor lacks.\n"},
      {"AVX2", &all, Isa::Scalar, "ERROR: SCANSIFT_ISA=AVX2" + unknown},
      {"avx", &all, Isa::Scalar, "ERROR: SCANSIFT_ISA=avx" + unknown},
      {"avx2 ", &all, Isa::Scalar, "ERROR: SCANSIFT_ISA=avx2 " + unknown},
  };
  for (const Case& c : cases) {
    IsaChoice choice = chooseIsa(c.requested, *c.available);
    // A std::string must not be built from a null pointer, so the unset case gets a label of its
    // own.
    const std::string what = c.requested == nullptr ? "(unset)" : c.requested;
    EXPECT_EQ(choice.isa, c.isa) << what;
    EXPECT_EQ(choice.error, c.error) << what;
  }
}

TEST(Isa, ProcessRunsOnASetTheProcessorHas) {
  const std::vector<Isa> available = availableIsas();
  ASSERT_FALSE(available.empty());
  EXPECT_EQ(available.front(), Isa::Scalar);
  EXPECT_TRUE(cpuRuns(processIsa()));
  EXPECT_EQ(textKernels().isa, processIsa());
  for (Isa isa : available) EXPECT_EQ(textKernels(isa).isa, isa) << isaName(isa);
}

// Every classifier of a set against the byte loops of ScalarBytes and
// against chars.h, over every byte value at every position of a block.
template <class Bytes>
void expectSameClasses() {
  for (int shift = 0; shift < 256; ++shift) {
    char block[64];
    // At a fixed k the value runs through all 256 bytes as shift does; position 1 holds 7 at shift
    // 0 and 6 at shift 255.
    for (int k = 0; k < 64; ++k) block[k] = static_cast<char>((k * 7 + shift) & 255);
    uint64_t space = 0, digit = 0, zero = 0, feeds = 0;
    for (int k = 0; k < 64; ++k) {
      // The braces widen the flag to 64 bits first; shifting an int by 32 or more would be
      // undefined.
      space |= uint64_t{isSpace(block[k])} << k;
      digit |= uint64_t{isDigit(block[k])} << k;
      zero |= uint64_t{block[k] == '0'} << k;
      feeds |= uint64_t{block[k] == '\n'} << k;
    }
    const char* name = isaName(Bytes::kIsa);
    EXPECT_EQ(Bytes::whitespace(block), space) << name << " " << shift;
    EXPECT_EQ(Bytes::equal(block, '\n'), feeds) << name << " " << shift;
    DigitMasks m = Bytes::digits(block);
    EXPECT_EQ(m.digit, digit) << name << " " << shift;
    EXPECT_EQ(m.space, space) << name << " " << shift;
    EXPECT_EQ(m.zero, zero) << name << " " << shift;
    EXPECT_EQ(Bytes::bitCount(space), __builtin_popcountll(space)) << name << " " << shift;
    EXPECT_EQ(textKernels(Bytes::kIsa).whitespace64(block), space) << name << " " << shift;
  }
}

TEST(ByteMasks, EverySetMatchesTheBytes) {
  expectSameClasses<ScalarBytes>();
#if SCANSIFT_X86_64
  if (cpuRuns(Isa::Sse2)) expectSameClasses<Sse2Bytes>();
  if (cpuRuns(Isa::Avx2)) expectSameClasses<Avx2Bytes>();
#endif
}

}  // namespace
