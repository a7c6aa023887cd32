/*
 * Checks that the text comes back whole and in order from memory, from the file and after clear(),
 * and that folders are tried in turn. Small limits of 2 to 8 bytes make a few characters enough to
 * cause a spill. Each case reads the result through heldText(), which leaves the held bytes in
 * place, so writing can go on afterwards.
 */
#include "io/held_bytes.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "support/test_io.h"

namespace {

// Reads back what `held` holds.
std::string heldText(const HeldBytes& held) {
  std::string text;
  BufferedWriter out(16);
  out.attachMemory(&text);
  EXPECT_EQ(held.writeTo(&out), 0);
  EXPECT_EQ(out.flush(), 0);
  return text;
}

TEST(HeldBytes, KeepsTextInMemoryUpToTheLimitThenInAFileAndAgainAfterClear) {
  ScratchDir dir;
  HeldBytes held({dir.path()}, /*memoryLimit=*/8);
  EXPECT_EQ(held.write("abcd", 4), 0);
  EXPECT_EQ(held.write("efgh", 4), 0);  // exactly the limit
  EXPECT_FALSE(held.spilled());
  EXPECT_EQ(heldText(held), "abcdefgh");
  // The ninth byte passes the limit of 8, so the eight in memory move to the file ahead of it.
  EXPECT_EQ(held.write("i", 1), 0);
  EXPECT_TRUE(held.spilled());
  EXPECT_EQ(held.folder(), dir.path());
  std::string large(3 << 20, 'x');  // more than one piece of writeTo()
  // A different last byte shows a tail that is lost or out of place.
  large.back() = 'y';
  EXPECT_EQ(held.write(large.data(), large.size()), 0);
  EXPECT_EQ(held.size(), 9 + large.size());
  EXPECT_EQ(heldText(held), "abcdefghi" + large);

  // The next text starts in memory again; the file (emptied) is reused.
  held.clear();
  EXPECT_EQ(held.size(), 0u);
  EXPECT_EQ(heldText(held), "");
  EXPECT_EQ(held.write("12", 2), 0);
  EXPECT_FALSE(held.spilled());
  EXPECT_EQ(held.write("3456789", 7), 0);
  EXPECT_TRUE(held.spilled());
  EXPECT_EQ(heldText(held), "123456789");
  // The temporary file has no name in the folder.
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// Nothing is in memory yet, so the spill moves zero bytes and the ten then go straight to the
// file.
TEST(HeldBytes, AWriteLargerThanTheLimitGoesToTheFileWhole) {
  ScratchDir dir;
  HeldBytes held({dir.path()}, 4);
  EXPECT_EQ(held.write("0123456789", 10), 0);
  EXPECT_TRUE(held.spilled());
  EXPECT_EQ(heldText(held), "0123456789");
}

TEST(HeldBytes, TriesTheFoldersInTurnAndFailsWithTheLastOnesError) {
  ScratchDir dir;
  const std::string missing = dir.path() + "/missing";
  HeldBytes fallBack({missing, dir.path()}, 2);
  EXPECT_EQ(fallBack.write("abc", 3), 0);
  EXPECT_EQ(fallBack.folder(), dir.path());
  EXPECT_EQ(heldText(fallBack), "abc");

  HeldBytes none({missing, missing + "2"}, 2);
  // Two bytes fit the limit, so the missing folders go unnoticed until the third byte needs a
  // file.
  EXPECT_EQ(none.write("ab", 2), 0);
  EXPECT_EQ(none.write("c", 1), ENOENT);
  EXPECT_EQ(none.folder(), missing + "2");
}

}  // namespace
