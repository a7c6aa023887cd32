// libFuzzer target: the spectrum block scans and copies against their scalar
// and plain versions, on the input as the raw text of a block.
// - every block scan row the processor runs (text/isa.h) against the scalar
//   one: the end of the block, its line breaks, the whitespace masks
//   (of the whole text and of its whole chunks), the word counts;
// - SpectrumText, taken as a view and as a copy of its lines: the channel
//   text written straight into the output buffer (writeAssembled) against
//   the plainly assembled one, with output buffers large and small; words
//   found with the masks made only as far as they need (findWord) against
//   the words of the assembled text; the range sums taken from the raw text
//   (TextRangeSums) against the integration of the parsed channel text.
// Any difference aborts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "io/buffered_writer.h"
#include "spectra/block_scan.h"
#include "spectra/range_sums.h"
#include "spectra/spectrum_text.h"
#include "text/chars.h"
#include "text/isa.h"

namespace {

[[noreturn]] void mismatch(const char* what) {
  std::fprintf(stderr, "%s differs from its scalar version\n", what);
  std::abort();
}

void checkKernels(const char* p, size_t n) {
  const BlockScanKernels& scalar = blockScanKernels(Isa::Scalar);
  LineBreaks wantBreaks;
  const size_t wantEnd = scalar.findBlockEnd(p, n, &wantBreaks);
  std::vector<uint64_t> wantMasks(maskChunks(n));
  scalar.whitespaceMasks(p, n, wantMasks.data());
  for (Isa isa : availableIsas()) {
    const BlockScanKernels* k = &blockScanKernels(isa);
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
    std::vector<uint64_t> chunks(n / 64);
    k->whitespaceChunks(p, chunks.size(), chunks.data());
    if (!std::equal(chunks.begin(), chunks.end(), wantMasks.begin())) mismatch("whitespaceChunks");
    std::vector<size_t> counts(masks.size() + 1), wantCounts(masks.size() + 1);
    k->countWordStarts(masks.data(), 0, masks.size(), counts.data());
    scalar.countWordStarts(masks.data(), 0, masks.size(), wantCounts.data());
    if (counts != wantCounts) mismatch("countWordStarts");
  }
}

// The words of the channel text, as (first byte, length).
std::vector<std::string_view> plainWords(std::string_view text) {
  std::vector<std::string_view> words;
  for (size_t i = 0; i < text.size();) {
    while (i < text.size() && isSpace(text[i])) ++i;
    size_t j = i;
    while (j < text.size() && !isSpace(text[j])) ++j;
    if (j > i) words.push_back(text.substr(i, j - i));
    i = j;
  }
  return words;
}

// Words found one by one in the raw text, in an order that the input
// chooses, then range sums over the channels; `text` has made no masks yet.
void checkWords(SpectrumText* text, std::string_view input) {
  const std::string plain(text->assembled());
  const std::vector<std::string_view> words = plainWords(plain);
  const int64_t count = static_cast<int64_t>(words.size());
  for (size_t i = 0; i < 4 && i < input.size(); ++i) {
    const int64_t n = static_cast<unsigned char>(input[i]) % (count + 2);
    size_t start = 0, end = 0;
    const bool found = text->findWord(n, &start, &end);
    if (found != (n >= 1 && n <= count)) mismatch("findWord");
    if (found && text->raw().substr(start, end - start) != words[n - 1]) mismatch("findWord");
  }
  ChannelValues values;
  values.parse(plain);
  TextRangeSums sums(text);
  for (size_t i = 0; i + 1 < 8 && i + 1 < input.size(); i += 2) {
    const Interval range{static_cast<int>(static_cast<unsigned char>(input[i]) % (count + 3)) - 1,
                         static_cast<int>(static_cast<unsigned char>(input[i + 1]) % (count + 3))};
    const IntegrationValue want = values.integrate(range, false);
    const IntegrationValue got = sums.sum(range);
    if (got.kind != want.kind || got.integer != want.integer ||
        std::memcmp(&got.real, &want.real, sizeof got.real) != 0) {
      mismatch("TextRangeSums");
    }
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
  checkWords(&copied, input);
  const std::string plain(copied.assembled());
  for (size_t capacity : {size_t{16}, size_t{1} << 16}) {
    if (written(&copied, capacity) != plain) mismatch("writeAssembled of a copy");
  }
  SpectrumText viewed;
  size_t length = 0;
  if (viewed.viewBlock(input, origin, &length)) {
    checkWords(&viewed, input.substr(input.size() / 2));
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
