/*
 * Checks how a later file header is picked out of the lines between two scans and when it replaces
 * the one in effect. Lines go in through noteLineBetweenScans(), and current() changes only once
 * noteScanStart() closes the stretch. The case table uses a new object per stretch, while the
 * other tests follow one object through several calls.
 */
#include "output/file_headers.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Feeds the lines between two scans and starts the next scan; returns the
// header in effect then.
std::string afterStretch(const std::vector<std::string>& lines) {
  FileHeaders h;
  // A case that expects this text back says that its stretch held no header.
  h.setFirst("#F first\n");
  for (const std::string& line : lines) h.noteLineBetweenScans(line);
  h.noteScanStart();
  return h.current();
}

TEST(FileHeaders, LaterHeadersAreFoundBetweenScans) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    std::string current;
  } cases[] = {
      {"comments only", {"#C batch done", ""}, "#F first\n"},
      {"a header after a comment block",
       {"#C batch done", "", "#F new", "#E 12", "#O0 Theta  Chi", ""},
       "#F new\n#E 12\n#O0 Theta  Chi\n\n"},
      {"#E without #F", {"#E 99", "#D today", "#O0 a  b", ""}, "#E 99\n#D today\n#O0 a  b\n\n"},
      {"the last of two headers in a row",
       {"#F one", "#E 1", "#O0 a", "#F two", "#E 2", "#O0 b", ""},
       "#F two\n#E 2\n#O0 b\n\n"},
      {"a second #E starts a header", {"#E 1", "#D x", "#E 2", "#D y"}, "#E 2\n#D y\n"},
      {"motor rows alone, from the first line of their run",
       {"#C note", "", "#C names", "#O0 x  y", "#O1 z", ""},
       "#C names\n#O0 x  y\n#O1 z\n\n"},
      {"#Ox is not a motor row", {"#Ox 1", ""}, "#F first\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(afterStretch(c.lines), c.current) << c.what;
}

TEST(FileHeaders, GenerationCountsHeadersThatTookEffect) {
  FileHeaders h;
  h.setFirst("#F a\n");
  h.noteScanStart();
  EXPECT_EQ(h.generation(), 0u);
  h.noteLineBetweenScans("#E 5");
  EXPECT_EQ(h.current(), "#F a\n");  // not before the next scan starts
  h.noteScanStart();
  EXPECT_EQ(h.generation(), 1u);
  EXPECT_EQ(h.current(), "#E 5\n");
  EXPECT_EQ(h.first(), "#F a\n");
  // Without an "#O" row this line only enters the run, which the next scan start clears, so the
  // count stays at 1.
  h.noteLineBetweenScans("#C only a comment");
  h.noteScanStart();
  EXPECT_EQ(h.generation(), 1u);
}

TEST(FileHeaders, ALaterHeaderIsKeptWithinTheLimit) {
  FileHeaders h(16);
  h.setFirst("#F first\n");
  EXPECT_EQ(&h.current(), &h.first());  // no copy of the first header
  // The first line takes 10 of the 16 bytes with its line feed, which leaves 6 for "#C a c". The
  // line feed after that makes 17, so nothing of the "#O0" line is stored.
  for (const char* line : {"#F second", "#C a comment longer than the limit", "#O0 th"}) {
    h.noteLineBetweenScans(line);
  }
  h.noteScanStart();
  EXPECT_EQ(h.current(), "#F second\n#C a c\n");
  EXPECT_TRUE(h.laterHeaderCut());

  FileHeaders small(16);
  small.setFirst("#F first\n");
  small.noteLineBetweenScans("#F 2");
  small.noteScanStart();
  EXPECT_EQ(small.current(), "#F 2\n");
  EXPECT_FALSE(small.laterHeaderCut());
}

}  // namespace
