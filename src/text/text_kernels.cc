/*
 * Fills one constant row of kernel pointers per instruction set and hands out a row by its Isa.
 * Looking up a row runs none of its kernels. The rows hold only constants, so they are filled
 * before any dynamic initializer runs.
 */
#include "text/text_kernels.h"

#include "text/byte_masks.h"
#include "text/line_runs.h"
#include "text/plain_decimal_sum.h"
#include "text/short_decimals.h"
#include "text/whitespace_mask.h"

namespace {

template <class Bytes>
uint64_t whitespace64Of(const char* s) {
  return Bytes::whitespace(s);
}

// Entries are matched to the fields of TextKernels by position, so a new field needs its entry at
// the same place in each row.
const TextKernels kScalar{Isa::Scalar,
                          whitespace64Of<ScalarBytes>,
                          countByteScalar,
                          wordBlocksScalar,
                          sumPlainDecimalsScalar,
                          sumPlainDecimalWordsScalar,
                          readShortDecimalsScalar,
                          lineRunScalar};

#if SCANSIFT_X86_64
// A function of its own, since the template above carries no target attribute and AVX2 intrinsics
// need one on the function they are inlined into.
__attribute__((target("avx2"))) uint64_t whitespace64Avx2(const char* s) {
  return Avx2Bytes::whitespace(s);
}

const TextKernels kSse2{Isa::Sse2,
                        whitespace64Of<Sse2Bytes>,
                        countByteSse2,
                        wordBlocksSse2,
                        sumPlainDecimalsSse2,
                        sumPlainDecimalWordsSse2,
                        readShortDecimalsSse2,
                        lineRunSse2};
const TextKernels kAvx2{Isa::Avx2,
                        whitespace64Avx2,
                        countByteSse2,
                        wordBlocksAvx2,
                        sumPlainDecimalsAvx2,
                        sumPlainDecimalWordsAvx2,
                        readShortDecimalsAvx2,
                        lineRunAvx2};
#endif

// By Isa: a build without the SIMD versions runs the scalar ones.
#if SCANSIFT_X86_64
const TextKernels* const kRows[] = {&kScalar, &kSse2, &kAvx2};
#else
// In this build the row for Isa::Avx2 reports Isa::Scalar in its isa field.
const TextKernels* const kRows[] = {&kScalar, &kScalar, &kScalar};
#endif

}  // namespace

// The enumerator is the index, so kRows must keep the order of Isa's values.
const TextKernels& textKernels(Isa isa) { return *kRows[static_cast<int>(isa)]; }
