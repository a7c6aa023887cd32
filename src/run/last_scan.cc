#include "run/last_scan.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "format/line_rules.h"
#include "text/words.h"

namespace {

constexpr long long kBlock = 64 * 1024;

// Reads the bytes of `fd` from `from` into the whole of *block; false when
// they cannot all be read.
bool readBlockAt(int fd, long long from, std::string* block) {
  size_t got = 0;
  while (got < block->size()) {
    ssize_t n = pread(fd, block->data() + got, block->size() - got, from + got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    got += static_cast<size_t>(n);
  }
  return true;
}

// Tests the whole lines of `text` from the last one back; the first, unless
// it begins the file, may be cut and is left for the next block. The start
// of the last line on which the search starts a scan; nullopt when there is
// none, with *untested the length of the part not tested.
std::optional<size_t> lastScanLineIn(std::string_view text, bool beginsFile, size_t* untested) {
  size_t end = text.size();
  for (;;) {
    size_t feed = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
    if (feed == std::string::npos && !beginsFile) break;
    size_t lineStart = feed == std::string::npos ? 0 : feed + 1;
    if (searchStartsScanOn(withoutFinalCr(text.substr(lineStart, end - lineStart)))) {
      return lineStart;
    }
    if (feed == std::string::npos) break;
    end = feed;
  }
  *untested = end;
  return std::nullopt;
}

}  // namespace

std::optional<long long> lastScanLineOffset(int fd, long long size) {
  // `text` holds the bytes from `start` to the end of the lines not yet
  // tested: the part of a line cut by the block before, and whole lines.
  std::string text;
  long long start = size;
  while (start > 0) {
    const long long from = start > kBlock ? start - kBlock : 0;
    std::string block(static_cast<size_t>(start - from), '\0');
    if (!readBlockAt(fd, from, &block)) return std::nullopt;
    text.insert(0, block);
    start = from;
    size_t untested = 0;
    if (std::optional<size_t> line = lastScanLineIn(text, start == 0, &untested)) {
      return start + static_cast<long long>(*line);
    }
    text.resize(untested);
  }
  return std::nullopt;
}
