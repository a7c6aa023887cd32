// libFuzzer target: the spectrum block scans and copies against their plain
// versions, on the input as the raw text of a block.
// - every block scan kernel (SSE2, and AVX2 where the CPU has it) against the
//   scalar one: the end of the block, its line breaks, the whitespace masks;
// - SpectrumText, taken as a view and as a copy of its lines: the channel
//   text written straight into the output buffer (writeAssembled) against
//   the plainly assembled one, with output buffers large and small.
// Any difference aborts.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "io/output_file.h"
#include "spectra/block_scan.h"
#include "spectra/spectrum_text.h"

namespace {

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "%s differs from its plain version\n", what);
  std::abort();
}

void checkKernels(const char* p, size_t n) {
  const BlockScanKernels& plain = scalarBlockScan();
  LineBreaks wantBreaks;
  const size_t wantEnd = plain.findBlockEnd(p, n, &wantBreaks);
  std::vector<uint64_t> wantMasks(maskChunks(n));
  plain.whitespaceMasks(p, n, wantMasks.data());
  std::vector<const BlockScanKernels*> fast = {&sse2BlockScan()};
  if (cpuHasAvx2()) fast.push_back(&avx2BlockScan());
  for (const BlockScanKernels* k : fast) {
    LineBreaks breaks;
    if (k->findBlockEnd(p, n, &breaks) != wantEnd) mismatch("findBlockEnd");
    if (wantEnd != static_cast<size_t>(-1) &&
        std::vector<size_t>(breaks.begin(), breaks.end()) !=
            std::vector<size_t>(wantBreaks.begin(), wantBreaks.end())) {
      mismatch("the line breaks of findBlockEnd");
    }
    std::vector<uint64_t> masks(maskChunks(n));
    k->whitespaceMasks(p, n, masks.data());
    if (masks != wantMasks) mismatch("whitespaceMasks");
  }
}

std::string written(SpectrumText* text, size_t capacity) {
  std::string sink;
  BufferedWriter out(capacity);
  out.attachMemory(&sink);
  text->writeAssembled(&out);
  (void)out.flush();
  return sink;
}

void checkText(std::string_view input, BlockOrigin origin) {
  // The lines of the block as a reader copies them: up to the first line
  // that does not continue.
  SpectrumText copied;
  copied.startLines(origin);
  size_t at = 0;
  for (;;) {
    size_t lf = input.find('\n', at);
    copied.appendLine(input.substr(at, lf == std::string_view::npos ? lf : lf - at));
    if (lf == std::string_view::npos || !copied.lastLineContinues()) break;
    at = lf + 1;
  }
  const std::string plain(copied.assembled());
  for (size_t capacity : {size_t{16}, size_t{1} << 16}) {
    if (written(&copied, capacity) != plain) mismatch("writeAssembled of a copy");
  }
  SpectrumText viewed;
  size_t length = 0;
  if (viewed.viewBlock(input, origin, &length)) {
    if (viewed.raw() != copied.raw() || viewed.assembled() != plain) mismatch("viewBlock");
    if (written(&viewed, size_t{1} << 16) != plain) mismatch("writeAssembled of a view");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // An exact copy, so that a read past the input shows under ASan.
  std::vector<char> bytes(data, data + size);
  checkKernels(bytes.data(), bytes.size());
  std::string_view input(bytes.data(), bytes.size());
  checkText(input, size % 2 ? BlockOrigin::SeparateFile : BlockOrigin::SpecFile);
  return 0;
}
