#include "io/background_destination.h"

#include <cerrno>
#include <string>

#include <gtest/gtest.h>

#include "io/buffered_writer.h"
#include "io/output_destination.h"

namespace {

// Appends of every size (buffered, room(), straight through) go out in
// order through the thread, for writers whose buffer fills often.
TEST(BackgroundDestination, EveryByteArrivesInOrder) {
  for (size_t capacity : {1, 7, 64, 4096}) {
    std::string sink;
    MemoryDestination memory(&sink);
    BackgroundDestination background;
    background.reset(&memory);
    BufferedWriter w(capacity);
    w.attach(&background);
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
      const std::string piece(static_cast<size_t>(i % 97), static_cast<char>('a' + i % 26));
      w.append(piece);
      w.appendInt(i);
      expected += piece + std::to_string(i);
      if (i % 5 == 0 && capacity >= 2) {
        char* at = w.room(2);
        at[0] = '<';
        at[1] = '>';
        w.commit(at + 2);
        expected += "<>";
      }
    }
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(sink, expected) << "capacity " << capacity;
  }
}

// The first failure of the target comes back from flush() and close(), and
// nothing is written after it: the target sees no write past its limit.
TEST(BackgroundDestination, TheFirstFailureEndsTheWriting) {
  for (size_t limit : {0, 5, 100, 5000}) {
    FailingDestination failing(limit, ENOSPC);
    BackgroundDestination background;
    background.reset(&failing);
    BufferedWriter w(64);
    w.attach(&background);
    for (int i = 0; i < 1000; ++i) w.append("0123456789");
    w.append(std::string(500, 'x'));  // straight through, after the failure
    EXPECT_EQ(w.flush(), ENOSPC) << limit;
    EXPECT_TRUE(w.failed());
    EXPECT_EQ(failing.taken().size(), limit);
    EXPECT_EQ(w.close(), ENOSPC);
  }
}

// After reset() a destination starts clean: no failure is carried over.
TEST(BackgroundDestination, ResetForgetsTheFailure) {
  FailingDestination failing(3, EIO);
  std::string sink;
  MemoryDestination memory(&sink);
  BackgroundDestination background;
  background.reset(&failing);
  BufferedWriter w(4);
  w.attach(&background);
  w.append("abcdefgh");
  EXPECT_EQ(w.close(), EIO);
  background.reset(&memory);
  w.attach(&background);
  w.append("ijklmnop");
  EXPECT_EQ(w.close(), 0);
  EXPECT_EQ(sink, "ijklmnop");
}

}  // namespace
