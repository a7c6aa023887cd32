#pragma once

// The instruction sets that the SIMD kernels of scansift come in, and the one
// place where the process chooses among them.
//
//   Scalar  portable C++, the twin every other version is tested against;
//   Sse2    x86-64 builds (SSE2 is part of the x86-64 baseline);
//   Avx2    x86-64 processors with AVX2, POPCNT and BMI1, the instructions
//           the AVX2 kernels are compiled for.
//
// processIsa() is the choice the whole program runs on: the best set the
// processor has, unless the environment variable SCANSIFT_ISA names one
// ("scalar", "sse2" or "avx2"; an empty value counts as unset). It is made at
// its first call, from the probe and the environment, into a function-local
// static const, and never changes after (no mutable state: a later change of
// the environment is not seen). Every kernel table (text/text_kernels.h,
// spectra/block_scan.h) picks its row from it.

#include <span>
#include <string>
#include <vector>

enum class Isa { Scalar, Sse2, Avx2 };

// "scalar", "sse2", "avx2": the names SCANSIFT_ISA takes.
const char* isaName(Isa isa);

// Whether this build and this processor run `isa`. The processor is probed
// once. Scalar always; Sse2 on x86-64 builds.
bool cpuRuns(Isa isa);

// Every set cpuRuns() allows, Scalar first, for the tests that hold each
// version against the scalar twin.
std::vector<Isa> availableIsas();

// The outcome of a choice: the set to run and, when the request is refused,
// the message for the error stream ("ERROR: ...\n"); `isa` is then Scalar,
// which every processor runs.
struct IsaChoice {
  Isa isa = Isa::Scalar;
  std::string error;  // empty: the choice stands
};

// The choice for a value of SCANSIFT_ISA (nullptr or empty: not set) among
// the sets `available` (in the order of the enum, as availableIsas() gives
// them): the best of them when not set. A name not in the list, or a set not
// available, is refused.
IsaChoice chooseIsa(const char* requested, std::span<const Isa> available);

// The process's choice, chooseIsa(getenv("SCANSIFT_ISA"), availableIsas())
// made once. The
// command's entry point reports a refusal as its error and ends the run
// before any kernel is used; other callers run on Scalar then.
const IsaChoice& processIsaChoice();
inline Isa processIsa() { return processIsaChoice().isa; }
