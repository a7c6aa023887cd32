#include "io/output_file.h"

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

namespace {

std::string slurp(int fd) {
  std::string text;
  char buf[4096];
  ssize_t n;
  while ((n = read(fd, buf, sizeof buf)) > 0) text.append(buf, n);
  return text;
}

TEST(BufferedWriter, SmallAndLargeAppendsArriveInOrder) {
  char name[] = "/tmp/scansift-writer-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  BufferedWriter w(8);
  ASSERT_EQ(w.openFile(name), BufferedWriter::OpenResult::Opened);
  std::string big(100, 'b');
  w.append("abc");
  w.append(big);
  w.append('!');
  w.appendInt(-42);
  w.append("0123456789");
  ASSERT_EQ(w.close(), 0);
  fd = open(name, O_RDONLY);
  EXPECT_EQ(slurp(fd), "abc" + big + "!-420123456789");
  close(fd);
  unlink(name);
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
  at = w.room(0);
  w.commit(at);
  ASSERT_EQ(w.flush(), 0);
  EXPECT_EQ(sink, "abcde1234!");
  EXPECT_EQ(w.capacity(), 8u);
}

TEST(BufferedWriter, FailedWriteIsKeptAndReported) {
  BufferedWriter w(16);
  ASSERT_EQ(w.openFile("/dev/full"), BufferedWriter::OpenResult::Opened);
  w.append("some text that fills the buffer");
  EXPECT_TRUE(w.failed());
  EXPECT_EQ(w.error(), ENOSPC);
  w.append("more");  // dropped: the first failure stays
  EXPECT_EQ(w.close(), ENOSPC);
}

TEST(BufferedWriter, FailureOnlyAtCloseIsReportedToo) {
  BufferedWriter w;
  ASSERT_EQ(w.openFile("/dev/full"), BufferedWriter::OpenResult::Opened);
  w.append("x");
  EXPECT_FALSE(w.failed());
  EXPECT_EQ(w.close(), ENOSPC);
}

TEST(BufferedWriter, OpenFailureKeepsTheErrno) {
  BufferedWriter w;
  EXPECT_EQ(w.openFile("/nonexistent/dir/out01"), BufferedWriter::OpenResult::Failed);
  EXPECT_EQ(w.error(), ENOENT);
  EXPECT_FALSE(w.isOpen());
}

TEST(BufferedWriter, RefusedFileIsLeftUntouched) {
  char name[] = "/tmp/scansift-writer-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "keep", 4), 4);
  struct stat st;
  ASSERT_EQ(fstat(fd, &st), 0);
  close(fd);
  BufferedWriter::FileIdentity identity{static_cast<unsigned long long>(st.st_dev),
                                        static_cast<unsigned long long>(st.st_ino)};
  BufferedWriter w;
  EXPECT_EQ(w.openFile(name, &identity), BufferedWriter::OpenResult::Refused);
  EXPECT_FALSE(w.isOpen());
  fd = open(name, O_RDONLY);
  EXPECT_EQ(slurp(fd), "keep");
  close(fd);
  unlink(name);
}

// appendG must give the bytes of printf's "%g".
TEST(BufferedWriter, AppendGMatchesPrintf) {
  std::vector<double> values = {0.0, -0.0, 1.0, 5.5, 6.5, 11.5, 100000, 999999.5, 1e6, 1234567,
                                0.0001, 0.00012345678, 1e-5, -2.5e-7, 1e300, 123456789012.0,
                                std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity(), std::nan("")};
  std::mt19937_64 rng(1);
  for (int i = 0; i < 20000; ++i) {
    std::uniform_real_distribution<double> mantissa(-10, 10);
    std::uniform_int_distribution<int> exponent(-12, 12);
    values.push_back(mantissa(rng) * std::pow(10.0, exponent(rng)));
    values.push_back(static_cast<double>(rng() % 100000) / (1 + rng() % 7));
  }
  std::string expected;
  for (double v : values) {
    char text[64];
    snprintf(text, sizeof text, "%g ", v);
    expected += text;
  }
  char name[] = "/tmp/scansift-writer-XXXXXX";
  int fd = mkstemp(name);
  ASSERT_GE(fd, 0);
  close(fd);
  BufferedWriter w;
  ASSERT_EQ(w.openFile(name), BufferedWriter::OpenResult::Opened);
  for (double v : values) {
    w.appendG(v);
    w.append(' ');
  }
  ASSERT_EQ(w.close(), 0);
  fd = open(name, O_RDONLY);
  std::string actual = slurp(fd);
  close(fd);
  unlink(name);
  EXPECT_EQ(actual, expected);
}

}  // namespace
