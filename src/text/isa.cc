/*
 * Probes the processor once, derives from that the list of instruction sets it can run, and picks
 * one for the process. chooseIsa depends only on its arguments, so a test can pass it any request
 * and list; processIsaChoice feeds it the real environment and caches the outcome.
 */
#include "text/isa.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

struct CpuFeatures {
  bool sse2 = false;
  bool avx2 = false;
};

CpuFeatures probe() {
  CpuFeatures has;
#if defined(__x86_64__)
  // Needed in case the probe runs from a static initializer, before the compiler's own CPU data is
  // set up.
  __builtin_cpu_init();
  has.sse2 = true;
  // __builtin_cpu_supports("avx2") also asks whether the system saves the
  // AVX registers.
  has.avx2 = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt") &&
             __builtin_cpu_supports("bmi");
#endif
  return has;
}

const CpuFeatures& features() {
  static const CpuFeatures has = probe();
  return has;
}

// The name in the refusal (Scalar is never refused on a real processor).
const char* upperName(Isa isa) {
  switch (isa) {
    case Isa::Scalar: return "scalar code";
    case Isa::Sse2: return "SSE2";
    case Isa::Avx2: return "AVX2";
  }
  return "";
}

}  // namespace

const char* isaName(Isa isa) {
  switch (isa) {
    case Isa::Scalar: return "scalar";
    case Isa::Sse2: return "sse2";
    case Isa::Avx2: return "avx2";
  }
  return "";
}

bool cpuRuns(Isa isa) {
  switch (isa) {
    case Isa::Scalar: return true;
    case Isa::Sse2: return features().sse2;
    case Isa::Avx2: return features().avx2;
  }
  return false;
}

std::vector<Isa> availableIsas() {
  std::vector<Isa> all;
  for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
    if (cpuRuns(isa)) all.push_back(isa);
  }
  return all;
}

IsaChoice chooseIsa(const char* requested, std::span<const Isa> available) {
  IsaChoice choice;
  if (requested == nullptr || *requested == '\0') {
    // The last entry is the best because the list follows the enum's order; an empty list leaves
    // the default, Scalar.
    if (!available.empty()) choice.isa = available.back();
    return choice;
  }
  // Searches all known names, not just the available ones, so that a set the processor lacks and
  // an unknown name get different messages. The match is exact: "AVX2" in capitals is an unknown
  // name.
  for (Isa isa : {Isa::Scalar, Isa::Sse2, Isa::Avx2}) {
    if (std::strcmp(requested, isaName(isa)) != 0) continue;
    if (std::find(available.begin(), available.end(), isa) != available.end()) {
      choice.isa = isa;
    } else {
      choice.error = std::string("ERROR: SCANSIFT_ISA=") + requested + " asks for " +
                     upperName(isa) + ", which this processor lacks.\n";
    }
    return choice;
  }
  choice.error = std::string("ERROR: SCANSIFT_ISA=") + requested +
                 " names no instruction set; it takes scalar, sse2 or avx2.\n";
  return choice;
}

const IsaChoice& processIsaChoice() {
  static const IsaChoice choice = chooseIsa(std::getenv("SCANSIFT_ISA"), availableIsas());
  return choice;
}
