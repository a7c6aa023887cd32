/*
 * Checks BufferedWriter against memory, a descriptor and destinations that fail after a given
 * number of bytes. Most tests use tiny capacities, so that a few short appends reach the flushing
 * and direct-write paths, then compare what arrived with the expected text. The number test
 * instead compares a large set of formatted values with snprintf.
 */
#include "io/buffered_writer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

TEST(BufferedWriter, SmallAndLargeAppendsArriveInOrder) {
  std::string sink;
  BufferedWriter w(8);
  w.attachMemory(&sink);
  std::string big(100, 'b');
  w.append("abc");
  // With 3 of 8 bytes used, 100 more do not fit: "abc" is flushed first, then the long text is
  // written directly.
  w.append(big);
  w.append('!');
  // Eight bytes are fewer than the 20 appendInt() wants, so this takes its stack route, after "!"
  // has been flushed.
  w.appendInt(-42);
  w.append("0123456789");
  ASSERT_EQ(w.close(), 0);
  EXPECT_EQ(sink, "abc" + big + "!-420123456789");
  EXPECT_FALSE(w.isOpen());
}

TEST(BufferedWriter, RoomAndCommitWriteInPlace) {
  std::string sink;
  BufferedWriter w(8);
  w.attachMemory(&sink);
  w.append("abcde");
  char* at = w.room(6);  // does not fit behind "abcde": flushed first
  EXPECT_EQ(sink, "abcde");
  std::memcpy(at, "123456", 6);
  w.commit(at + 4);  // only "1234" is taken
  w.append('!');
  // room(0) never flushes and returns the current end, so committing it unchanged must leave the
  // five buffered bytes "1234!" as they are.
  at = w.room(0);
  w.commit(at);
  ASSERT_EQ(w.flush(), 0);
  EXPECT_EQ(sink, "abcde1234!");
  EXPECT_EQ(w.capacity(), 8u);
}

// The first failure stays, whichever way the bytes went out (buffered,
// straight through, at flush or close), and later appends are dropped.
TEST(BufferedWriter, FirstFailureIsKeptAndLaterAppendsDropped) {
  struct Case {
    const char* what;
    size_t capacity, limit;
    std::string text;
    bool failsBeforeClose;
  };
  // The first two texts, 31 and 22 bytes, exceed their buffers and are written during append(), so
  // the failure shows at once. "four" stays in its 64 bytes until close().
  const Case cases[] = {
      {"buffer fills", 16, 10, "some text that fills the buffer", true},
      {"straight through", 4, 2, "longer than the buffer", true},
      {"only at close", 64, 3, "four", false},
  };
  for (const Case& c : cases) {
    FailingDestination destination(c.limit, ENOSPC);
    BufferedWriter w(c.capacity);
    w.attach(&destination);
    w.append(c.text);
    EXPECT_EQ(w.failed(), c.failsBeforeClose) << c.what;
    w.append("more");
    EXPECT_EQ(w.close(), ENOSPC) << c.what;
    // In the last case "fourmore" goes out as one write at close(), and with a limit of 3 only
    // "fou" may have been taken.
    EXPECT_EQ(destination.taken(), c.text.substr(0, c.limit)) << c.what;
  }
  // A new destination starts clean.
  std::string sink;
  BufferedWriter w(4);
  FailingDestination full(0, EIO);
  w.attach(&full);
  // Nine bytes against a capacity of 4 are written at once, so error() is set without a flush.
  w.append("lost text");
  EXPECT_EQ(w.error(), EIO);
  w.attachMemory(&sink);
  EXPECT_FALSE(w.failed());
  w.append("kept");
  EXPECT_EQ(w.close(), 0);
  EXPECT_EQ(sink, "kept");
}

TEST(BufferedWriter, DescriptorDestinationReportsTheErrno) {
  // On Linux, opening /dev/full succeeds and each write to it fails with ENOSPC, which gives a
  // real descriptor error without filling a disk.
  int fd = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  BufferedWriter w;
  w.attach(fd);
  w.append("x");
  // The single byte is still in the buffer, so no write has been tried.
  EXPECT_FALSE(w.failed());
  EXPECT_EQ(w.close(), ENOSPC);
  close(fd);
  DescriptorDestination none;
  EXPECT_EQ(none.write("x", 1), EBADF);
}

// A text kept in the buffer is taken whole; nothing reaches the destination,
// and the writer goes on with the buffer it is given in exchange.
TEST(BufferedWriter, BufferedTextIsTakenWithoutReachingTheDestination) {
  FailingDestination destination(0, EIO);  // any write would fail
  BufferedWriter w(64);
  w.attach(&destination);
  w.append("held ");
  w.appendInt(42);
  w.append('\n');
  std::unique_ptr<char[]> buffer(new char[w.capacity()]);
  // Remembered to follow the exchange: the first takeBuffered() puts this buffer into the writer,
  // and the second must hand the same one back.
  const char* given = buffer.get();
  size_t size = 0;
  w.takeBuffered(&buffer, &size);
  EXPECT_NE(buffer.get(), given);
  EXPECT_EQ(std::string(buffer.get(), size), "held 42\n");
  EXPECT_FALSE(w.isOpen());
  EXPECT_FALSE(w.failed());
  std::string sink;
  w.attachMemory(&sink);
  w.append("again");
  w.takeBuffered(&buffer, &size);
  EXPECT_EQ(buffer.get(), given);
  EXPECT_EQ(std::string(buffer.get(), size), "again");
  // "again" was only buffered, and takeBuffered() detaches without flushing, so the sink stays
  // empty.
  EXPECT_EQ(sink, "");
}

// appendG must give the bytes of printf's "%g".
TEST(BufferedWriter, AppendGMatchesPrintf) {
  // Chosen around the points where %g changes form: 999999.5 rounds to 1e+06 at six digits, 0.0001
  // is still written plainly and 1e-5 takes an exponent. Signed zero, the infinities and NaN have
  // texts of their own.
  std::vector<double> values = {0.0,
                                -0.0,
                                1.0,
                                5.5,
                                6.5,
                                11.5,
                                100000,
                                999999.5,
                                1e6,
                                1234567,
                                0.0001,
                                0.00012345678,
                                1e-5,
                                -2.5e-7,
                                1e300,
                                123456789012.0,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(),
                                std::nan("")};
  // The fixed seed repeats the same values on each run, so a mismatch can be reproduced.
  std::mt19937_64 rng(1);
  for (int i = 0; i < 20000; ++i) {
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-12, 12);
    values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    // Divisors from 1 to 7 mix whole numbers, short fractions and recurring ones, which need
    // rounding.
    values.push_back(static_cast<double>(rng() % 100000) / (1 + rng() % 7));
  }
  std::string expected;
  for (double v : values) {
    // Ample for one value: a six-digit %g text with sign and three-digit exponent, such as
    // -1.23457e+300, has 13 characters.
    char text[64];
    snprintf(text, sizeof text, "%g ", v);
    expected += text;
  }
  std::string actual;
  BufferedWriter w;
  w.attachMemory(&actual);
  for (double v : values) {
    w.appendG(v);
    w.append(' ');
  }
  ASSERT_EQ(w.close(), 0);
  EXPECT_EQ(actual, expected);
}

}  // namespace
