/*
 * Compares the first bytes of an input with a table of magic numbers, one of which may hold a
 * range of values at one position. A full match gives the format, while a match cut off by the end
 * of the input only marks the answer as open. The two name functions turn the resulting format
 * into text for messages.
 */
#include "io/compression.h"

#include <algorithm>

namespace {

struct Magic {
  Compression format;
  std::string_view bytes;
  // Positions where any byte is accepted from [low, high].
  size_t rangeAt;
  unsigned char low, high;
};

// Larger than any index, so byteMatches() compares all bytes exactly.
constexpr size_t kNoRange = ~size_t{0};

// Lengths are explicit because the xz magic ends in a NUL byte. No two entries accept the same
// first byte, so their order does not affect the result.
constexpr Magic kMagics[] = {
    {Compression::Gzip, std::string_view("\x1f\x8b", 2), kNoRange, 0, 0},
    {Compression::Bzip2, std::string_view("BZh1", 4), 3, '1', '9'},
    {Compression::Xz, std::string_view("\xfd\x37zXZ\0", 6), kNoRange, 0, 0},
    {Compression::Zstd, std::string_view("\x28\xb5\x2f\xfd", 4), kNoRange, 0, 0},
    // Skippable frames: 0x184D2A50 to 0x184D2A5F, little-endian.
    {Compression::Zstd, std::string_view("\x50\x2a\x4d\x18", 4), 0, 0x50, 0x5f},
};

bool byteMatches(const Magic& m, size_t i, unsigned char c) {
  // The table's own byte is ignored here: for "BZh9", position 3 is tested against '1' to '9', not
  // against the '1' in "BZh1".
  if (i == m.rangeAt) return c >= m.low && c <= m.high;
  return c == static_cast<unsigned char>(m.bytes[i]);
}

}  // namespace

Compression detectCompression(std::string_view head, bool* undecided) {
  *undecided = false;
  for (const Magic& m : kMagics) {
    // An empty head gives n = 0: every entry matches, none completely, and the result is None with
    // *undecided set.
    size_t n = std::min(head.size(), m.bytes.size());
    bool matches = true;
    for (size_t i = 0; i < n && matches; ++i) {
      matches = byteMatches(m, i, static_cast<unsigned char>(head[i]));
    }
    if (!matches) continue;
    if (n == m.bytes.size()) return m.format;
    *undecided = true;
  }
  return Compression::None;
}

std::string_view compressionName(Compression format) {
  switch (format) {
    case Compression::None: break;
    case Compression::Gzip: return "gzip";
    case Compression::Bzip2: return "bzip2";
    case Compression::Xz: return "xz";
    case Compression::Zstd: return "zstd";
  }
  return "";
}

std::string_view compressionLibrary(Compression format) {
  switch (format) {
    case Compression::None: break;
    case Compression::Gzip: return "ISA-L or zlib";
    case Compression::Bzip2: return "libbz2";
    case Compression::Xz: return "liblzma";
    case Compression::Zstd: return "libzstd";
  }
  return "";
}
