#include "io/output_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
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
  ASSERT_TRUE(w.openFile(name).isOk());
  std::string big(100, 'b');
  w.append("abc");
  w.append(big);
  w.append('!');
  w.appendInt(-42);
  w.append("0123456789");
  ASSERT_TRUE(w.close().isOk());
  fd = open(name, O_RDONLY);
  EXPECT_EQ(slurp(fd), "abc" + big + "!-420123456789");
  close(fd);
  unlink(name);
}

TEST(BufferedWriter, FailedWriteIsKeptAndReported) {
  BufferedWriter w(16);
  ASSERT_TRUE(w.openFile("/dev/full").isOk());
  w.append("some text that fills the buffer");
  EXPECT_TRUE(w.failed());
  Status s = w.close();
  EXPECT_FALSE(s.isOk());
  EXPECT_EQ(s.message(), "\nERROR: Cannot write file /dev/full.\n");
}

TEST(BufferedWriter, FailureOnlyAtCloseIsReportedToo) {
  BufferedWriter w;
  ASSERT_TRUE(w.openFile("/dev/full").isOk());
  w.append("x");
  EXPECT_FALSE(w.failed());
  EXPECT_FALSE(w.close().isOk());
}

TEST(BufferedWriter, OpenFailureNamesTheFile) {
  BufferedWriter w;
  Status s = w.openFile("/nonexistent/dir/out01");
  EXPECT_EQ(s.message(), "\nERROR: Cannot open file /nonexistent/dir/out01.\n");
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
  ASSERT_TRUE(w.openFile(name).isOk());
  for (double v : values) {
    w.appendG(v);
    w.append(' ');
  }
  ASSERT_TRUE(w.close().isOk());
  fd = open(name, O_RDONLY);
  std::string actual = slurp(fd);
  close(fd);
  unlink(name);
  EXPECT_EQ(actual, expected);
}

}  // namespace
