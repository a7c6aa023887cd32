#include "text/plain_lines.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "text/isa.h"
#include "text/text_kernels.h"

namespace {

using PlainLineRunFunction = size_t (*)(const char* s, size_t n, size_t* lines);

// Every version this processor runs, by name; the scalar one is the twin.
std::vector<std::pair<const char*, PlainLineRunFunction>> versions() {
  std::vector<std::pair<const char*, PlainLineRunFunction>> v = {{"chosen", plainLineRun}};
  for (Isa isa : availableIsas()) v.push_back({isaName(isa), textKernels(isa).plainLineRun});
  return v;
}

// Each version on `text` alone in an allocation of its own size (a read
// past its end is an error under AddressSanitizer), against the twin.
void expectSameRun(const std::string& text, const std::string& what) {
  std::unique_ptr<char[]> exact(new char[text.size() + (text.empty() ? 1 : 0)]);
  text.copy(exact.get(), text.size());
  size_t expectedLines = 0;
  const size_t expected = plainLineRunScalar(exact.get(), text.size(), &expectedLines);
  for (auto [name, function] : versions()) {
    size_t lines = 99;
    ASSERT_EQ(function(exact.get(), text.size(), &lines), expected) << name << what;
    ASSERT_EQ(lines, expectedLines) << name << what;
  }
}

TEST(PlainLineRun, StopsAtTheFirstLineThatIsNotPlain) {
  struct Case {
    const char* text;
    size_t length;
    size_t lines;
    // clang-format off
  } cases[] = {
      {"", 0, 0},
      {"1 2\n3 4\n5", 8, 2},      // an unfinished line is not taken
      {"1 2\n3 4\n", 4, 1},       // nor one with nothing after its line feed
      {"1 2\n#C x\n", 4, 1},
      {"1 2\n@A 5\n", 0, 0},      // a spectrum may belong to the line before
      {"1 2\n3\r\n4\n", 4, 1},    // a line with a carriage return is refused
      {"1 2\n\r\n", 4, 1},
      {"1 2\n\n3\n", 4, 1},
      {"1 2\n 3\n4\n", 4, 1},     // an indented line is the caller's
      {"1 2\n\t3\n4\n", 4, 1},
      {" 1\n2\n", 0, 0},
      {"#L a\n1\n", 0, 0},
      {"@A 1\n2\n", 0, 0},
      {"\n1\n", 0, 0},
      {"1\n2\n3\nx", 6, 3},
  };
  // clang-format on
  for (const Case& c : cases) {
    for (auto [name, function] : versions()) {
      size_t lines = 99;
      EXPECT_EQ(function(c.text, std::char_traits<char>::length(c.text), &lines), c.length)
          << name << " " << c.text;
      EXPECT_EQ(lines, c.lines) << name << " " << c.text;
    }
  }
}

// The block versions meet every stop at every place of a block: each ending
// is put after a run of lines of every length that crosses one, two or no
// block edges, and the text is cut at every length.
TEST(PlainLineRun, BlockVersionsMatchTheTwinAtEveryOffset) {
  const char* endings[] = {"#C x\n",   "@A 1 2\n", "\r\n",  "3\r\n4\n", "\n",     " 5\n6\n",
                           "\t5\n6\n", "7 8\n9",   "7 8\n", "1\n@\n",   "1\n2\n@"};
  for (size_t before = 0; before < 140; ++before) {
    std::string lead;
    while (lead.size() < before) {
      size_t room = before - lead.size();
      lead += room == 1 ? std::string("\n") : std::string(room - 1, 'a').substr(0, 40) + "\n";
    }
    for (const char* ending : endings) {
      std::string text = "x" + lead + ending + "10 20\n30 40\n";
      for (size_t cut = 0; cut <= text.size();
           cut += (cut < 70 || cut + 70 > text.size()) ? 1 : 7) {
        expectSameRun(text.substr(0, cut), " before " + std::to_string(before) + " ending " +
                                               ending + " cut " + std::to_string(cut));
      }
    }
  }
}

TEST(PlainLineRun, BlockVersionsMatchTheTwinOnRandomLines) {
  std::mt19937 random(7);
  const std::string bytes = "0123456789 .-e\n\n\n\r#@\t";
  for (int round = 0; round < 3000; ++round) {
    std::string text(random() % 400, ' ');
    for (char& c : text) c = bytes[random() % bytes.size()];
    // Mostly plain lines, so that runs cross blocks.
    for (size_t i = 0; i < text.size(); ++i) {
      if ((text[i] == '#' || text[i] == '@' || text[i] == '\r') && random() % 4 != 0) text[i] = '1';
    }
    expectSameRun(text, " round " + std::to_string(round));
  }
}

}  // namespace
