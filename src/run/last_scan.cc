#include "run/last_scan.h"

#include <unistd.h>

#include <cerrno>
#include <string>

#include "format/line_rules.h"
#include "text/words.h"

namespace {

constexpr long long kBlock = 64 * 1024;

}  // namespace

std::optional<long long> lastScanLineOffset(int fd, long long size) {
  // `text` holds the bytes from `start` to the end of the lines not yet
  // tested: the part of a line cut by the block before, and whole lines.
  std::string text;
  long long start = size;
  while (start > 0) {
    const long long from = start > kBlock ? start - kBlock : 0;
    std::string block(static_cast<size_t>(start - from), '\0');
    size_t got = 0;
    while (got < block.size()) {
      ssize_t n = pread(fd, block.data() + got, block.size() - got, from + got);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return std::nullopt;
      got += static_cast<size_t>(n);
    }
    text.insert(0, block);
    start = from;
    // Test the whole lines of `text` from the last one back; the first,
    // unless it begins the file, may be cut and waits for the next block.
    size_t end = text.size();
    for (;;) {
      size_t feed = end == 0 ? std::string::npos : text.rfind('\n', end - 1);
      if (feed == std::string::npos && start > 0) break;
      size_t lineStart = feed == std::string::npos ? 0 : feed + 1;
      if (searchStartsScanOn(
              withoutFinalCr(std::string_view(text).substr(lineStart, end - lineStart)))) {
        return start + static_cast<long long>(lineStart);
      }
      if (feed == std::string::npos) break;
      end = feed;
    }
    text.resize(end);
  }
  return std::nullopt;
}
