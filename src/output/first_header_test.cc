// The -H copy of the first file header (FileHeaders::readFirst): where it
// ends, what it keeps of each line, and that its limit bounds the memory (the
// copy and the input buffer).

#include "output/file_headers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

struct Collected {
  std::string header;
  bool cut = false;
  std::vector<std::string> motorRows;
  std::string rest;  // what the input still holds
};

Collected collect(const std::string& text, size_t limit, size_t capacity = 64) {
  FileHeaders headers(limit);
  TextInput input(text, capacity);
  Collected c;
  c.cut = headers.readFirst(input.stream(),
                            [&](std::string_view line) { c.motorRows.emplace_back(line); });
  c.header = headers.first();
  c.rest = input.rest();
  return c;
}

TEST(FirstHeader, HeaderCopyEndsAtTheFirstScanAndStaysWithinItsLimit) {
  const std::string h100(100, 'h');
  struct Case {
    const char* what;
    std::string text;
    size_t limit;
    std::string header;
    bool cut;
    std::vector<std::string> motorRows;
    std::string rest;
  };
  const Case cases[] = {
      {"whole",
       "#F a\r\n#O0 th  chi\n\n#S 1 x\n1\n",
       100,
       "#F a\n#O0 th  chi\n\n",
       false,
       {"#O0 th  chi"},
       "#S 1 x\n1\n"},
      {"no scan: all of it", "#F a\n#C last", 100, "#F a\n#C last\n", false, {}, ""},
      {"a long line cut",
       "#F " + h100 + "\n#C c\n#S 1 x\n",
       16,
       "#F " + h100.substr(0, 13) + "\n",
       true,
       {},
       "#S 1 x\n"},
      {"exactly the limit",
       "#F " + h100.substr(0, 13) + "\n#S 1\n",
       16,
       "#F " + h100.substr(0, 13) + "\n",
       false,
       {},
       "#S 1\n"},
      {"motor rows past the limit are still seen",
       "#F " + h100 + "\n#O0 th\n#o0 t\n#S 1\n",
       16,
       "#F " + h100.substr(0, 13) + "\n",
       true,
       {"#O0 th", "#o0 t"},
       "#S 1\n"},
      {"a motor row cut",
       "#F a\n#O0 " + h100 + "\n#S 1\n",
       16,
       "#F a\n#O0 " + h100.substr(0, 7) + "\n",
       true,
       {"#O0 " + h100},
       "#S 1\n"},
  };
  for (const Case& c : cases) {
    Collected got = collect(c.text, c.limit);
    EXPECT_EQ(got.header, c.header) << c.what;
    EXPECT_EQ(got.cut, c.cut) << c.what;
    EXPECT_EQ(got.motorRows, c.motorRows) << c.what;
    EXPECT_EQ(got.rest, c.rest) << c.what;
  }
}

TEST(FirstHeader, HeaderCopyDropsEveryFinalCrWhereverTheBufferEnds) {
  // Lines of every length around the 64-byte buffer, so that some CR ends
  // a piece of the input and its line feed begins the next.
  std::string text, expected;
  for (size_t length = 1; length < 200; ++length) {
    text += "#C" + std::string(length, 'c') + "\r\n";
    expected += "#C" + std::string(length, 'c') + "\n";
  }
  Collected got = collect(text + "#S 1\n", 1 << 20);
  EXPECT_EQ(got.header, expected);
  EXPECT_FALSE(got.cut);
}

TEST(FirstHeader, HeaderPastTheLimitIsNeverHeld) {
  // 8 MiB of NUL bytes with no line feed, as a crash leaves in a file being
  // appended to: the copy keeps 1 KiB and the input buffer keeps its size.
  const size_t capacity = size_t{1} << 16;
  FileHeaders headers(1024);
  TextInput input(std::string(8 << 20, '\0') + "\n#S 1 x\n", capacity);
  EXPECT_TRUE(headers.readFirst(input.stream(), [](std::string_view) {}));
  EXPECT_EQ(headers.first(), std::string(1024, '\0') + "\n");
  EXPECT_EQ(input.stream()->capacity(), capacity);
  EXPECT_EQ(input.rest(), "#S 1 x\n");
}

}  // namespace
