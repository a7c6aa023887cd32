/*
 * Checks the output-file code against the real file system, judging it by what is left behind: the
 * text at the output name, its inode, mode and times, and the full listing of its folder. Tests
 * that need a folder make a ScratchDir of their own and set up old files with a helper that itself
 * goes through open, write and commit, so a break in that path fails tests of other things too.
 * Behaviour that depends on a process ending is tested with forked children that the parent waits
 * for.
 */
#include "io/atomic_file.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "io/buffered_writer.h"
#include "support/test_io.h"

namespace {

// Sorted because directory iteration has no fixed order. Names that start with a dot are listed
// too, so a leftover temporary makes a comparison fail.
std::vector<std::string> entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.push_back(e.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The writer is closed before commit(), which closes the descriptor the text goes to. A failed
// ASSERT returns from this helper only; the calling test runs on.
void writeText(const std::string& path, const std::string& text) {
  BufferedWriter w;
  AtomicFile f;
  ASSERT_EQ(f.open(path, nullptr, nullptr), AtomicFile::OpenResult::Opened);
  w.attach(&f);
  w.append(text);
  ASSERT_EQ(w.close(), 0);
  ASSERT_EQ(f.commit(), 0);
}

// Until commit() the old file stands whole and the new text has no name in
// the folder; afterwards the file holds exactly the new text, whatever the
// old length, and nothing else is left.
TEST(AtomicFile, OldFileStaysWholeUntilCommit) {
  ScratchDir dir;
  const std::string path = dir.path() + "/out01.dat";
  // The old text is longer than, shorter than and empty against the 8 new bytes, so a leftover
  // tail of the old file would show.
  for (const std::string& old : {std::string(5000, 'o'), std::string("old"), std::string()}) {
    writeText(path, old);
    AtomicFile f;
    ReplacedFiles replaced;
    ASSERT_EQ(f.open(path, nullptr, &replaced), AtomicFile::OpenResult::Opened);
    ASSERT_EQ(f.write("new text", 8), 0);
    EXPECT_EQ(fileText(path), old);
    // Holds where the scratch folder's file system has O_TMPFILE; elsewhere the named temporary
    // would be listed here as well.
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out01.dat"});
    ASSERT_EQ(f.commit(), 0);
    EXPECT_EQ(fileText(path), "new text");
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out01.dat"});
  }
}

TEST(AtomicFile, DiscardedOrDestroyedFileLeavesTheOldOneAndNoTemporary) {
  ScratchDir dir;
  const std::string path = dir.path() + "/f";
  writeText(path, "old");
  {
    AtomicFile f;
    ASSERT_EQ(f.open(path, nullptr, nullptr), AtomicFile::OpenResult::Opened);
    ASSERT_EQ(f.write("half", 4), 0);
    // The destructor calls discard() again at the end of the block; by then there is no descriptor
    // and no name, so it changes nothing.
    f.discard();
  }
  {
    AtomicFile f;
    ASSERT_EQ(f.open(dir.path() + "/new", nullptr, nullptr), AtomicFile::OpenResult::Opened);
    ASSERT_EQ(f.write("half", 4), 0);
  }  // destroyed uncommitted
  EXPECT_EQ(fileText(path), "old");
  EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"f"});
}

TEST(AtomicFile, ReplacedFileKeepsItsModeAndALinkKeepsPointingAtIt) {
  ScratchDir dir;
  const std::string path = dir.path() + "/target";
  writeText(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  const std::string link = dir.path() + "/link";
  // A relative link target is resolved against the link's folder, not the working directory.
  ASSERT_EQ(symlink("target", link.c_str()), 0);
  writeText(link, "new");
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // A new file would get 0666 less the umask, for example 0644 with umask 022; 0640 shows that the
  // old mode was copied with fchmod, which ignores the umask.
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(fileText(path), "new");
}

// Outputs that are not regular files are written directly: nothing is
// created beside them.
TEST(AtomicFile, NonRegularOutputIsWrittenDirectly) {
  AtomicFile f;
  ASSERT_EQ(f.open("/dev/null", nullptr, nullptr), AtomicFile::OpenResult::Opened);
  EXPECT_STREQ(f.temporaryName(), "");
  EXPECT_EQ(f.write("x", 1), 0);
  // No old length is recorded for a device, so commit() skips ftruncate, which would fail here,
  // and just closes.
  EXPECT_EQ(f.commit(), 0);
  AtomicFile full;
  ASSERT_EQ(full.open("/dev/full", nullptr, nullptr), AtomicFile::OpenResult::Opened);
  EXPECT_EQ(full.write("x", 1), ENOSPC);
}

TEST(AtomicFile, OpenFailuresAndRefusals) {
  ScratchDir dir;
  AtomicFile f;
  // With no file to write over, the ENOENT from opening the temporary is final; there is no
  // fallback to direct writing. Nothing is left open, so `f` can be opened again below.
  EXPECT_EQ(f.open(dir.path() + "/missing/f", nullptr, nullptr), AtomicFile::OpenResult::Failed);
  EXPECT_EQ(f.openError(), ENOENT);
  const std::string input = dir.path() + "/input";
  writeText(input, "keep");
  struct stat in;
  ASSERT_EQ(stat(input.c_str(), &in), 0);
  RefusedFiles refused = [id = identityOf(in)](const struct stat& st) {
    return identityOf(st) == id;
  };
  EXPECT_EQ(f.open(input, &refused, nullptr), AtomicFile::OpenResult::Refused);
  // Another name of the same file (a hard link) is refused too.
  const std::string other = dir.path() + "/other";
  ASSERT_EQ(link(input.c_str(), other.c_str()), 0);
  EXPECT_EQ(f.open(other, &refused, nullptr), AtomicFile::OpenResult::Refused);
  EXPECT_EQ(fileText(input), "keep");
  EXPECT_EQ(entries(dir.path()), (std::vector<std::string>{"input", "other"}));
}

TEST(AtomicFile, WholeFileOutcomes) {
  ScratchDir dir;
  const std::string path = dir.path() + "/f";
  writeText(path, std::string(100, 'o'));
  EXPECT_TRUE(writeWholeFile(path, "whole", nullptr, nullptr).ok());
  EXPECT_EQ(fileText(path), "whole");
  // The open succeeds and the write fails, so ok() is false although `open` is Opened.
  FileWriteOutcome full = writeWholeFile("/dev/full", "x", nullptr, nullptr);
  EXPECT_EQ(full.open, AtomicFile::OpenResult::Opened);
  EXPECT_EQ(full.error, ENOSPC);
  FileWriteOutcome missing = writeWholeFile("/nonexistent/dir/f", "x", nullptr, nullptr);
  EXPECT_EQ(missing.open, AtomicFile::OpenResult::Failed);
  EXPECT_EQ(missing.error, ENOENT);
}

// A file that holds the text already is kept (same inode, its times set to
// now); one that differs anywhere, in length or in a byte, is replaced; an
// input stays refused even when it holds the text.
TEST(AtomicFile, WholeFileThatHoldsTheTextAlreadyIsKept) {
  ScratchDir dir;
  const std::string path = dir.path() + "/f";
  const std::string text(200 * 1024, 'x');  // more than one read
  // Blocks are 64 KiB, so a byte at 70 KiB lies past the first full one. The shorter and longer
  // cases, 204799 and 204801 bytes against 204800, are settled by the size before anything is
  // read.
  struct Case {
    const char* what;
    std::string before;
    bool kept;
  } cases[] = {
      {"the same text", text, true},
      {"one byte differs at the end", text.substr(0, text.size() - 1) + "y", false},
      {"one byte differs in a later read",
       std::string(70 * 1024, 'x') + "y" + text.substr(70 * 1024 + 1), false},
      {"shorter", text.substr(1), false},
      {"longer", text + "x", false},
  };
  for (const Case& c : cases) {
    // Writing the file just before also puts it in the page cache, which the kept case needs: text
    // that is not in memory counts as different, and the file would be replaced.
    writeText(path, c.before);
    // A time far in the past, so that a later one proves the file was touched or replaced.
    const struct timespec old[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), old, 0), 0);
    struct stat before, after;
    ASSERT_EQ(stat(path.c_str(), &before), 0);
    ASSERT_TRUE(writeWholeFile(path, text, nullptr, nullptr).ok()) << c.what;
    ASSERT_EQ(stat(path.c_str(), &after), 0);
    EXPECT_EQ(fileText(path), text) << c.what;
    // The old file still exists while its replacement is created, so the two cannot share an inode
    // number.
    EXPECT_EQ(after.st_ino == before.st_ino, c.kept) << c.what;
    EXPECT_GT(after.st_mtim.tv_sec, 1000000000) << c.what;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"f"}) << c.what;
  }
  // The file holds `text` by now, yet the refusal makes the comparison answer no, and the open
  // that follows returns Refused.
  const RefusedFiles refused = [](const struct stat&) { return true; };
  EXPECT_EQ(writeWholeFile(path, text, &refused, nullptr).open, AtomicFile::OpenResult::Refused);
}

// Temporaries of dead processes for the output name are removed; those of
// a live process, of this one, of other names, and look-alikes stay.
TEST(AtomicFile, StaleTemporariesOfDeadRunsAreRemoved) {
  ScratchDir dir;
  pid_t dead = fork();
  if (dead == 0) _exit(0);
  ASSERT_GT(dead, 0);
  // The child must be reaped: a zombie still answers kill(pid, 0), and its temporaries would be
  // kept.
  ASSERT_EQ(waitpid(dead, nullptr, 0), dead);
  const std::string d = std::to_string(dead);
  const std::string live = std::to_string(getppid());
  const std::string self = std::to_string(getpid());
  const std::vector<std::string> removed = {".p01.scansift-" + d + "-3.tmp",
                                            ".p_2.dat.scansift-" + d + "-70.tmp"};
  // In order: live parent, this process, a name not starting with ".p", a number that is not
  // digits, no number at all, no leading dot, and a wrong suffix.
  const std::vector<std::string> kept = {
      ".p02.scansift-" + live + "-0.tmp", ".p03.scansift-" + self + "-1.tmp",
      ".q01.scansift-" + d + "-0.tmp",    ".p04.scansift-" + d + "-x.tmp",
      ".p05.scansift-" + d + ".tmp",      "p06.scansift-" + d + "-0.tmp",
      ".p07.scansift-" + d + "-0.tmpx"};
  for (const auto& n : removed) writeText(dir.path() + "/" + n, "t");
  for (const auto& n : kept) writeText(dir.path() + "/" + n, "t");
  EXPECT_EQ(removeStaleTemporaries(dir.path() + "/p"), 2);
  std::vector<std::string> expected = kept;
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(entries(dir.path()), expected);
}

// A signal while a temporary exists removes it, and the process still dies
// of the signal.
TEST(AtomicFile, SignalRemovesTheTemporaryAndKillsAsBefore) {
  ScratchDir dir;
  const std::string path = dir.path() + "/out";
  writeText(path, "old");
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    pid_t child = fork();
    if (child == 0) {
      // Made in the child, so the test process keeps its own handlers. A signal ignored at the
      // start stays ignored; raise() would then return and the child exit with 4.
      TemporaryCleanup cleanup;
      AtomicFile f;
      if (f.open(path, nullptr, nullptr) != AtomicFile::OpenResult::Opened) _exit(3);
      (void)f.write("new", 3);
      // The handler raises the signal again while it is blocked, so it is delivered with the
      // default action as the handler returns, before _exit(4).
      raise(sig);
      _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "signal " << sig;
    EXPECT_EQ(entries(dir.path()), std::vector<std::string>{"out"}) << "signal " << sig;
    EXPECT_EQ(fileText(path), "old");
  }
}

}  // namespace
