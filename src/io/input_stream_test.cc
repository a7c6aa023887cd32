/*
 * Checks that an InputStream gives the same lines, words, numbers and offsets however its input is
 * cut up. Texts reach it through a PipeSource in chunks from one byte up, or from a plain and a
 * gzip file, and many buffers start at a few bytes, so that refills and growth fall inside lines
 * and words. A typical test makes its source, attaches the descriptor and then reads in order,
 * copying a view into a string where the text is kept past the next read. Several tests compare
 * capacity() before and after to show that passed-over text is not stored.
 */
#include "io/input_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

std::vector<std::string> allLines(const std::string& text, size_t chunk, size_t capacity) {
  // The source is declared before the stream, so it is destroyed after the stream that reads its
  // descriptor.
  PipeSource source(text, chunk);
  InputStream in(capacity);
  in.attach(source.fd());
  std::vector<std::string> lines;
  std::string_view line;
  while (in.readLine(&line)) lines.emplace_back(line);
  return lines;
}

TEST(InputStream, LinesAreWholeAcrossRefillsAndGrowth) {
  std::string longLine(1000, 'x');
  // The carriage return belongs to the line, only the line feed is taken off. The 1000-byte line
  // cannot fit buffers of 4 or 16 bytes, so they must grow, and "last" ends with the input instead
  // of a line feed.
  std::string text = "a\n\nb c\r\n" + longLine + "\nlast";
  std::vector<std::string> expected = {"a", "", "b c\r", longLine, "last"};
  for (size_t chunk : {1, 3, 7, 4096}) {
    for (size_t capacity : {4, 16, 1 << 20}) {
      EXPECT_EQ(allLines(text, chunk, capacity), expected) << chunk << " " << capacity;
    }
  }
}

TEST(InputStream, FinalLineFeedMakesNoExtraLine) {
  // A line feed ends a line and does not start another: "a\nb\n" is two lines, and empty input is
  // none.
  EXPECT_EQ(allLines("a\nb\n", 2, 4), (std::vector<std::string>{"a", "b"}));
  EXPECT_TRUE(allLines("", 1, 4).empty());
}

TEST(InputStream, WordsSkipLineEndsAndKeepNonSpaceBytes) {
  // The 0xe9 bytes are negative where char is signed, and the NUL would end a C string; both must
  // still count as parts of a word.
  static const char kText[] = "  #S 12\n\n\t#O0 \xe9t\xe9 x\0y\n";
  // The explicit length keeps the embedded NUL and leaves off the literal's own terminator.
  std::string text(kText, sizeof kText - 1);
  PipeSource source(text, 2);
  InputStream in(4);
  in.attach(source.fd());
  std::vector<std::string> words;
  std::string_view word;
  while (in.readWordPrefix(&word, SIZE_MAX)) words.emplace_back(word);
  EXPECT_EQ(words,
            (std::vector<std::string>{"#S", "12", "#O0", "\xe9t\xe9", std::string("x\0y", 3)}));
}

TEST(InputStream, ReadIntConsumesOnlyWhitespaceOnFailure) {
  struct Case {
    const char* text;
    bool ok;
    int value;
    const char* rest;  // the line left after the read
  };
  // Leading whitespace, line feeds included, is gone even when the read fails: "  - 5" leaves "-
  // 5". What follows the number stays, so " 12  ascan" leaves both spaces. 2147483648 is one above
  // INT_MAX and must leave all its digits unread.
  const Case cases[] = {
      {" 12  ascan", true, 12, "  ascan"},
      {"\n\n-7x", true, -7, "x"},
      {"+5", true, 5, ""},
      {"2147483647 a", true, INT_MAX, " a"},
      {"-2147483648 a", true, INT_MIN, " a"},
      {"2147483648 a", false, 0, "2147483648 a"},
      {"99999999999999999999", false, 0, "99999999999999999999"},
      {"  - 5", false, 0, "- 5"},
      {"ascan 5", false, 0, "ascan 5"},
      {"#S12", false, 0, "#S12"},
  };
  for (const Case& c : cases) {
    PipeSource source(c.text, 1);
    // Ten digits do not fit the four bytes asked for, and they arrive one at a time, so a number
    // is put together over several refills.
    InputStream in(4);
    in.attach(source.fd());
    int value = 0;
    EXPECT_EQ(in.readInt(&value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
    std::string_view rest;
    // The result is not checked, because after "+5" the input is at its end; `rest` then has to be
    // empty.
    in.readLine(&rest);
    EXPECT_EQ(rest, c.rest) << c.text;
  }
}

TEST(InputStream, PeekLineLeavesTheLineAndPeekCharLooksAhead) {
  PipeSource source("@B 1 2\n@A 3\n", 3);
  InputStream in(4);
  in.attach(source.fd());
  std::string_view line;
  EXPECT_EQ(in.peekChar(), '@');
  ASSERT_TRUE(in.peekLine(&line));
  EXPECT_EQ(line, "@B 1 2");
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line, "@B 1 2");
  ASSERT_TRUE(in.peekLine(&line));
  // Takes the line just peeked, "@A 3", with its line feed, which leaves the stream at its end,
  // where peekChar() gives -1.
  in.consumeLine();
  EXPECT_EQ(in.peekChar(), -1);
  EXPECT_FALSE(in.readLine(&line));
}

TEST(InputStream, SkipLineDoesNotHoldTheSkippedText) {
  // The skipped line spans 25 chunks of 4096 bytes, so its line feed is found only after many
  // refills, and the next read must start right behind it.
  std::string text = std::string(100000, 'y') + "\nnext\n";
  PipeSource source(text, 4096);
  InputStream in(64);
  in.attach(source.fd());
  in.skipLine();
  std::string_view line;
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line, "next");
}

TEST(InputStream, PeekLineStartHoldsOnlyWhatItHandsOut) {
  const std::string longLine(1 << 20, 'a');
  PipeSource source("#S\n" + longLine + "\nx", 4096);
  InputStream in(64);
  // Taken from the stream instead of repeating 64, so the check holds whatever capacity the
  // constructor settles on.
  const size_t initial = in.capacity();
  in.attach(source.fd());
  std::string_view start;
  ASSERT_TRUE(in.peekLineStart(&start, 3));
  EXPECT_EQ(start, "#S");  // a shorter line: without its line feed
  in.skipLine();
  ASSERT_TRUE(in.peekLineStart(&start, 3));
  EXPECT_EQ(start, "aaa");
  // Compared before readLine(), which has to hand out the whole 1 MiB line as one view and so
  // needs a larger buffer.
  EXPECT_EQ(in.capacity(), initial);
  std::string_view line;
  ASSERT_TRUE(in.readLine(&line));  // nothing was consumed
  EXPECT_EQ(line, longLine);
  ASSERT_TRUE(in.peekLineStart(&start, 3));
  EXPECT_EQ(start, "x");
  in.skipLine();
  EXPECT_FALSE(in.peekLineStart(&start, 3));
  // `start` held "x" before the failing call, so this shows that the call clears it.
  EXPECT_TRUE(start.empty());
}

TEST(InputStream, ReadWordPrefixDoesNotHoldTheRestOfTheWord) {
  std::string text = "  #C" + std::string(1 << 20, 'x') + "\tnext\n#S";
  PipeSource source(text, 4096);
  InputStream in(64);
  size_t initial = in.capacity();
  in.attach(source.fd());
  std::string_view word;
  ASSERT_TRUE(in.readWordPrefix(&word, 8));
  // Two bytes of "#C" and six of the x's make the limit of 8. The next call must pass over the
  // other 1048570 x's, not return them as a word of their own.
  EXPECT_EQ(word, "#Cxxxxxx");
  ASSERT_TRUE(in.readWordPrefix(&word, 8));
  EXPECT_EQ(word, "next");
  ASSERT_TRUE(in.readWordPrefix(&word, 8));
  EXPECT_EQ(word, "#S");
  EXPECT_FALSE(in.readWordPrefix(&word, 8));
  EXPECT_TRUE(word.empty());
  EXPECT_EQ(in.capacity(), initial);
}

TEST(InputStream, OpenRefusesMissingFilesAndDirectories) {
  InputStream in;
  EXPECT_EQ(in.open("/nonexistent/file.spec"), ENOENT);
  // Opening a directory read-only succeeds in open(2) itself, so the refusal has to come from a
  // later step.
  EXPECT_EQ(in.open("/tmp"), EISDIR);
  EXPECT_FALSE(in.isOpen());
}

}  // namespace

namespace {

// The word found by each skipToLineStartingWith('#') over `text`, reading
// the rest of the line after it.
std::vector<std::string> candidates(const std::string& text, size_t chunk, size_t capacity) {
  PipeSource source(text, chunk);
  InputStream in(capacity);
  in.attach(source.fd());
  std::vector<std::string> found;
  while (in.skipToLineStartingWith('#')) {
    std::string_view line;
    // The search stops with the '#' still unread and the whitespace before it passed, so "  \t#S 1
    // a" is stored as "#S 1 a".
    in.readLine(&line);
    found.emplace_back(line);
  }
  return found;
}

TEST(InputStream, SkipToLineStartingWithFindsOnlyFirstWords) {
  std::string longData(5000, '7');
  // In "1 2 #S 9" and after the 5000 digits the '#' is not in the first word, so those lines are
  // passed over, as are the empty and blank ones. The carriage return before "#L" counts as
  // leading whitespace.
  std::string text = "1 2 #S 9\n  \t#S 1 a\n" + longData + " # x\n\n   \n#O0 th\n3 4\n \r#L";
  std::vector<std::string> expected = {"#S 1 a", "#O0 th", "#L"};
  for (size_t chunk : {1, 5, 64, 100000}) {
    for (size_t capacity : {4, 32, 1 << 20}) {
      EXPECT_EQ(candidates(text, chunk, capacity), expected) << chunk << " " << capacity;
    }
  }
  EXPECT_TRUE(candidates("no hash\nat all", 3, 4).empty());
  // 100002 bytes of whitespace come before the word, far more than the four-byte buffer.
  EXPECT_EQ(candidates(std::string(100000, ' ') + "\t\r#S 2", 7, 4),
            std::vector<std::string>{"#S 2"});
  // A hit on the very first byte needs no line feed before it.
  EXPECT_EQ(candidates("#first", 1, 4), std::vector<std::string>{"#first"});
}

// Whitespace without a line feed (junk in a damaged file) is passed over in
// the buffer it is read into: the search keeps no more than it must.
TEST(InputStream, SkipToLineStartingWithDoesNotHoldLeadingWhitespace) {
  // The vertical tab and form feed must count as whitespace too, or the '#' would not begin the
  // line's first word.
  std::string text = "1\n" + std::string(1 << 20, ' ') + "\v\f #S 3\n";
  PipeSource source(text, 4096);
  InputStream in(64);
  size_t initial = in.capacity();
  in.attach(source.fd());
  ASSERT_TRUE(in.skipToLineStartingWith('#'));
  std::string_view line;
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line, "#S 3");
  EXPECT_EQ(in.capacity(), initial);
}

}  // namespace

namespace {

// lineNumber() after each skipToLineStartingWith('#') hit, over pipes of
// every chunk size and small buffers, is the number of the hit's line.
TEST(InputStream, LineNumbersAcrossRefills) {
  std::string text = "a\n#b\n\nc\n  #d\n" + std::string(300, 'x') + "\n#e\n\n#f";
  for (size_t chunk : {1, 2, 5, 4096}) {
    for (size_t capacity : {4, 64, 1 << 20}) {
      PipeSource source(text, chunk);
      InputStream in(capacity);
      // Called before attach(), so that counting covers the input from its first byte.
      in.countLines();
      in.attach(source.fd());
      std::vector<long long> lines;
      while (in.skipToLineStartingWith('#')) {
        lines.push_back(in.lineNumber());
        in.skipLine();
      }
      EXPECT_EQ(lines, (std::vector<long long>{2, 5, 7, 9})) << chunk << " " << capacity;
    }
  }
}

TEST(InputStream, PositionsAcrossRefillsAndGrowth) {
  // The offset of each '#' line's first word, whatever the buffer did.
  std::string text = "a\n#b\n\nc\n  #d\n" + std::string(300, 'x') + "\n#e\n\n#f";
  for (size_t chunk : {1, 5, 4096}) {
    for (size_t capacity : {4, 64, 1 << 20}) {
      PipeSource source(text, chunk);
      InputStream in(capacity);
      in.attach(source.fd());
      EXPECT_EQ(in.position(), 0);
      std::vector<long long> offsets;
      while (in.skipToLineStartingWith('#')) {
        offsets.push_back(in.position());
        in.skipLine();
      }
      // Offsets are those of the '#', not of the line: "  #d" begins at 8 and its word at 10. It
      // ends at 13, then 300 x's and a line feed put "#e" at 314.
      EXPECT_EQ(offsets, (std::vector<long long>{2, 10, 314, 318})) << chunk << " " << capacity;
      // The last search fails only after reading everything, which leaves the position at 320, the
      // length of the text.
      EXPECT_EQ(in.position(), static_cast<long long>(text.size()));
    }
  }
}

}  // namespace

namespace {

// Reads the line at each offset of `starts` with skipTo(), in order, from a
// plain file (sought), a pipe and a gzip file (both read up to it), so that
// the positions and lines agree whatever way the stream moves.
TEST(InputStream, SkipToReachesEveryOffsetOfPlainPipedAndCompressedInput) {
  std::string text;
  std::vector<unsigned long long> starts;
  for (int i = 0; i < 5000; ++i) {
    starts.push_back(text.size());
    // Line lengths vary with i % 37, so an offset cannot be right by being a multiple of some
    // fixed length.
    text += "line " + std::to_string(i) + std::string(i % 37, 'x') + "\n";
  }
  ScratchDir dir;
  const std::string plain = dir.path() + "/f.spec";
  { std::ofstream(plain) << text; }
  std::vector<std::string> paths = {plain};
  // Where the gzip command fails or does not exist, only the plain file is read.
  if (std::system(("gzip -c " + plain + " > " + plain + ".gz 2>/dev/null").c_str()) == 0) {
    paths.push_back(plain + ".gz");
  }
  for (const std::string& path : paths) {
    // The text is about 139 KB, so the small buffer is refilled many times while the large one can
    // hold it all.
    for (size_t capacity : {size_t{128}, size_t{1} << 20}) {
      InputStream in(capacity);
      ASSERT_EQ(in.open(path), 0);
      if (in.readFailed()) continue;  // a build without a gzip decoder
      for (size_t k = 0; k < starts.size(); k += 499) {
        ASSERT_TRUE(in.skipTo(starts[k])) << path << " " << k;
        EXPECT_EQ(in.position(), starts[k]);
        std::string_view line;
        ASSERT_TRUE(in.readLine(&line));
        EXPECT_EQ(line.substr(0, line.find('x')), "line " + std::to_string(k));
        EXPECT_EQ(in.position(), k + 1 < starts.size() ? starts[k + 1] : text.size());
      }
      EXPECT_FALSE(in.skipTo(0)) << "a position behind the stream";
      // The refused move back must leave the stream usable. The end itself can be reached; one
      // byte past it cannot.
      EXPECT_TRUE(in.skipTo(text.size()));
      EXPECT_EQ(in.peekChar(), -1);
      EXPECT_FALSE(in.skipTo(text.size() + 1)) << "past the end";
    }
  }
  PipeSource source(text, 1000);
  InputStream in(256);
  in.attach(source.fd());
  // A pipe cannot seek, so the bytes before the offset have to be read and dropped.
  ASSERT_TRUE(in.skipTo(starts[4321]));
  std::string_view line;
  ASSERT_TRUE(in.readLine(&line));
  EXPECT_EQ(line.substr(0, 9), "line 4321");
  EXPECT_FALSE(in.skipTo(text.size() + 5));
}

}  // namespace
