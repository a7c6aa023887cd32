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

#include "support/test_io.h"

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

// A temporary file holding `text`, removed at the end of the scope.
class TempFile {
 public:
  explicit TempFile(const std::string& text) {
    char name[] = "/tmp/scansift-writer-XXXXXX";
    int fd = mkstemp(name);
    name_ = name;
    if (fd < 0) return;
    ok_ = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    struct stat st;
    ok_ = ok_ && fstat(fd, &st) == 0;
    if (ok_) {
      identity_ = {static_cast<unsigned long long>(st.st_dev),
                   static_cast<unsigned long long>(st.st_ino)};
    }
    close(fd);
  }
  ~TempFile() { unlink(name_.c_str()); }
  bool ok() const { return ok_; }
  const std::string& name() const { return name_; }
  const BufferedWriter::FileIdentity* identity() const { return &identity_; }

 private:
  std::string name_;
  bool ok_ = false;
  BufferedWriter::FileIdentity identity_{};
};

TEST(BufferedWriter, RefusedFileIsLeftUntouched) {
  TempFile file("keep");
  ASSERT_TRUE(file.ok());
  BufferedWriter w;
  EXPECT_EQ(w.openFile(file.name(), file.identity()), BufferedWriter::OpenResult::Refused);
  EXPECT_FALSE(w.isOpen());
  EXPECT_EQ(fileText(file.name()), "keep");
}

// An existing file is written over, not emptied first: afterwards it holds
// exactly the new text, whatever its old length, also when the new text went
// out in several writes or straight through.
TEST(BufferedWriter, ExistingFileHoldsExactlyTheNewText) {
  struct Case {
    std::string old;
    std::string appended;
    size_t capacity;
  };
  const std::string longOld(5000, 'o');
  const Case cases[] = {
      {longOld, "new", 8},                   // shorter: the old tail is cut
      {"old", "longer new text", 4},         // longer: written in pieces
      {"same", "SAME", 16},                  // equal length
      {"", "into an empty file", 1 << 10},   // empty before
      {longOld, "", 8},                      // nothing written: emptied
      {longOld, std::string(3000, 'n'), 8},  // straight through the writer
  };
  for (const Case& c : cases) {
    TempFile file(c.old);
    ASSERT_TRUE(file.ok());
    BufferedWriter w(c.capacity);
    ASSERT_EQ(w.openFile(file.name()), BufferedWriter::OpenResult::Opened);
    w.append(c.appended);
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(fileText(file.name()), c.appended) << "old length " << c.old.size();
  }
}

// One writer serves file after file (per-scan output): what it wrote into
// the files before must not count for the next one's length.
TEST(BufferedWriter, WriterReusedForTheNextFileCutsItToItsOwnText) {
  BufferedWriter w(16);
  std::string memory;
  w.attachMemory(&memory);
  w.append(std::string(40, 'm'));
  ASSERT_EQ(w.close(), 0);
  for (const char* text : {"first scan text", "2nd", "a third, longer than the second"}) {
    TempFile file(std::string(5000, 'o'));
    ASSERT_TRUE(file.ok());
    ASSERT_EQ(w.openFile(file.name()), BufferedWriter::OpenResult::Opened);
    w.append(text);
    EXPECT_EQ(w.close(), 0);
    EXPECT_EQ(fileText(file.name()), text);
  }
  // The same through a held text that outgrows the buffer and opens its file.
  TempFile held(std::string(5000, 'o'));
  w.hold(held.name(), nullptr);
  w.append(std::string(20, 'h'));
  ASSERT_FALSE(w.holding());
  EXPECT_EQ(w.close(), 0);
  EXPECT_EQ(fileText(held.name()), std::string(20, 'h'));
}

TEST(BufferedWriter, WriterDestroyedWithoutCloseCutsItsFileToWhatWasWritten) {
  TempFile file(std::string(100, 'o'));
  ASSERT_TRUE(file.ok());
  {
    BufferedWriter w(4);
    ASSERT_EQ(w.openFile(file.name()), BufferedWriter::OpenResult::Opened);
    w.append("written");  // past the capacity: goes out at once
    w.append("xy");       // held in the buffer, never flushed
  }
  EXPECT_EQ(fileText(file.name()), "written");
}

// The running test program cannot be opened for writing (ETXTBSY, also as
// root): named as the refused file it is reported as refused, not as a file
// that cannot be opened.
TEST(BufferedWriter, RefusedFileThatCannotBeOpenedIsStillRefused) {
  struct stat st;
  ASSERT_EQ(stat("/proc/self/exe", &st), 0);
  BufferedWriter::FileIdentity identity{static_cast<unsigned long long>(st.st_dev),
                                        static_cast<unsigned long long>(st.st_ino)};
  BufferedWriter w;
  EXPECT_EQ(w.openFile("/proc/self/exe", &identity), BufferedWriter::OpenResult::Refused);
  EXPECT_EQ(w.openFile("/proc/self/exe"), BufferedWriter::OpenResult::Failed);
  EXPECT_EQ(w.error(), ETXTBSY);
}

// A held text stays in the buffer and is handed over whole; nothing is
// opened, and the writer takes the buffer it is given in exchange.
TEST(BufferedWriter, HeldTextIsHandedOverWithoutOpeningTheFile) {
  const std::string name = "/tmp/scansift-held-never-opened";
  unlink(name.c_str());
  BufferedWriter w(64);
  w.hold(name, nullptr);
  w.append("held ");
  w.appendInt(42);
  w.append('\n');
  EXPECT_TRUE(w.holding());
  std::unique_ptr<char[]> buffer(new char[w.capacity()]);
  const char* given = buffer.get();
  size_t size = 0;
  w.takeHeld(&buffer, &size);
  EXPECT_NE(buffer.get(), given);
  EXPECT_EQ(std::string(buffer.get(), size), "held 42\n");
  EXPECT_FALSE(w.holding());
  EXPECT_FALSE(w.isOpen());
  EXPECT_NE(access(name.c_str(), F_OK), 0);
  // The writer goes on with the buffer it was given.
  w.hold(name, nullptr);
  w.append("again");
  w.takeHeld(&buffer, &size);
  EXPECT_EQ(buffer.get(), given);
  EXPECT_EQ(std::string(buffer.get(), size), "again");
}

// A held text that outgrows the buffer, however it grows, opens its file
// (written over, not emptied) and everything arrives in order; close() of a
// held text writes it out as well.
TEST(BufferedWriter, HeldTextThatOutgrowsTheBufferOpensItsFile) {
  struct Case {
    const char* what;
    void (*grow)(BufferedWriter*);
    std::string expected;
  };
  const Case cases[] = {
      {"text", [](BufferedWriter* w) { w->append("0123456789"); }, "held0123456789"},
      {"char",
       [](BufferedWriter* w) {
         for (char c : std::string("abcdefghij")) w->append(c);
       },
       "heldabcdefghij"},
      {"int", [](BufferedWriter* w) { w->appendInt(-1234567890123); }, "held-1234567890123"},
      {"close only", [](BufferedWriter*) {}, "held"},
  };
  for (const Case& c : cases) {
    TempFile file(std::string(100, 'o'));
    ASSERT_TRUE(file.ok());
    BufferedWriter w(8);
    w.hold(file.name(), nullptr);
    w.append("held");
    c.grow(&w);
    EXPECT_EQ(w.close(), 0) << c.what;
    EXPECT_EQ(w.deferredOpen(), BufferedWriter::OpenResult::Opened);
    EXPECT_EQ(fileText(file.name()), c.expected) << c.what;
  }
}

TEST(BufferedWriter, HeldTextForTheRefusedFileFailsAndLeavesItUntouched) {
  TempFile file("keep");
  ASSERT_TRUE(file.ok());
  BufferedWriter w(4);
  w.hold(file.name(), file.identity());
  w.append("too long to hold");
  EXPECT_TRUE(w.failed());
  EXPECT_EQ(w.deferredOpen(), BufferedWriter::OpenResult::Refused);
  EXPECT_FALSE(w.isOpen());
  (void)w.close();
  EXPECT_EQ(fileText(file.name()), "keep");
}

TEST(BufferedWriter, WholeFileOutcomes) {
  TempFile file(std::string(100, 'o'));
  ASSERT_TRUE(file.ok());
  FileWriteOutcome written = writeWholeFile(file.name(), "whole", nullptr);
  EXPECT_TRUE(written.ok());
  EXPECT_EQ(fileText(file.name()), "whole");
  FileWriteOutcome full = writeWholeFile("/dev/full", "x", nullptr);
  EXPECT_EQ(full.open, BufferedWriter::OpenResult::Opened);
  EXPECT_EQ(full.error, ENOSPC);
  FileWriteOutcome missing = writeWholeFile("/nonexistent/dir/f", "x", nullptr);
  EXPECT_EQ(missing.open, BufferedWriter::OpenResult::Failed);
  EXPECT_EQ(missing.error, ENOENT);
}

// appendG must give the bytes of printf's "%g".
TEST(BufferedWriter, AppendGMatchesPrintf) {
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
