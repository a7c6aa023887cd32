#include "io/writer_pool.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <future>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

using OpenResult = AtomicFile::OpenResult;

// Hands `text` to the pool as the file `path`.
bool submitText(WriterPool* pool, const std::string& path, const std::string& text) {
  std::unique_ptr<char[]> buffer = pool->takeBuffer();
  std::memcpy(buffer.get(), text.data(), text.size());
  return pool->submit(path, std::move(buffer), text.size());
}

WriterPool::WriteFile realFiles(const FileIdentity* refused = nullptr) {
  std::optional<FileIdentity> copy;
  if (refused) copy = *refused;
  return [copy](const std::string& path, std::string_view text) {
    RefusedFiles refuse = [copy](const struct stat& st) { return copy && identityOf(st) == *copy; };
    return writeWholeFile(path, text, &refuse, nullptr);
  };
}

TEST(WriterThreads, NoneOnOneCoreFewerThanTheCoresAndAtMostTheLimit) {
  struct Case {
    int cores, limit, expected;
  };
  for (Case c : {Case{1, 4, 0}, Case{2, 4, 1}, Case{3, 4, 2}, Case{5, 4, 4}, Case{15, 4, 4},
                 Case{15, 0, 0}}) {
    EXPECT_EQ(writerThreadsFor(c.cores, c.limit), c.expected) << c.cores << " cores";
  }
  EXPECT_GE(usableCores(), 1);
}

// Many files through few threads and a short queue: every file holds its
// text, and the buffers are reused rather than made per file.
TEST(WriterPool, WritesEveryFileWithBoundedBuffers) {
  ScratchDir dir;
  constexpr int kThreads = 3, kQueue = 2, kFiles = 300;
  WriterPool pool({kThreads, kQueue, 1 << 20, 64}, realFiles());
  std::set<const char*> buffers;
  for (int i = 0; i < kFiles; ++i) {
    std::unique_ptr<char[]> buffer = pool.takeBuffer();
    buffers.insert(buffer.get());
    std::string text = "file " + std::to_string(i) + "\n" + std::string(i % 50, 'x');
    std::memcpy(buffer.get(), text.data(), text.size());
    ASSERT_TRUE(pool.submit(dir.path() + "/f" + std::to_string(i), std::move(buffer), text.size()));
  }
  EXPECT_FALSE(pool.finish().has_value());
  EXPECT_LE(buffers.size(), static_cast<size_t>(kQueue + kThreads + 1));
  for (int i = 0; i < kFiles; ++i) {
    ASSERT_EQ(fileText(dir.path() + "/f" + std::to_string(i)),
              "file " + std::to_string(i) + "\n" + std::string(i % 50, 'x'));
  }
  EXPECT_FALSE(pool.submit(dir.path() + "/late", pool.takeBuffer(), 0));  // after finish()
}

// Buffers that held large files give pages back after the write; the files
// and the later files written from the same buffers keep every byte.
TEST(WriterPool, LargeFilesAndTheFilesAfterThemArriveWhole) {
  ScratchDir dir;
  constexpr size_t kCapacity = size_t{1} << 20;
  WriterPool pool({1, 1, kCapacity, kCapacity}, realFiles());
  std::vector<std::string> texts;
  for (size_t size :
       {kCapacity, size_t{100}, WriterPool::kKeptResident + 5000, size_t{70000}, size_t{3}}) {
    std::string text;
    for (size_t i = 0; i < size; ++i) text += static_cast<char>('a' + (i * 7 + size) % 26);
    texts.push_back(text);
    ASSERT_TRUE(submitText(&pool, dir.path() + "/f" + std::to_string(texts.size()), text));
  }
  EXPECT_FALSE(pool.finish().has_value());
  for (size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(fileText(dir.path() + "/f" + std::to_string(i + 1)), texts[i]) << "file " << i + 1;
  }
}

// Real faults reach finish() with their path and kind: a missing folder and
// a folder in the file's place cannot be opened, /dev/full cannot be
// written, the refused file is left as it is.
TEST(WriterPool, ReportsHowAFileFailed) {
  ScratchDir dir;
  const std::string refusedPath = dir.path() + "/input";
  {
    int fd = open(refusedPath.c_str(), O_WRONLY | O_CREAT, 0644);
    ASSERT_EQ(write(fd, "keep", 4), 4);
    close(fd);
  }
  struct stat st;
  ASSERT_EQ(stat(refusedPath.c_str(), &st), 0);
  const FileIdentity input{static_cast<unsigned long long>(st.st_dev),
                           static_cast<unsigned long long>(st.st_ino)};
  ASSERT_EQ(mkdir((dir.path() + "/folder").c_str(), 0755), 0);
  struct Case {
    std::string path;
    OpenResult open;
    int error;
  };
  const Case cases[] = {
      {dir.path() + "/missing/f", OpenResult::Failed, ENOENT},
      {dir.path() + "/folder", OpenResult::Failed, EISDIR},
      {"/dev/full", OpenResult::Opened, ENOSPC},
      {refusedPath, OpenResult::Refused, 0},
  };
  for (const Case& c : cases) {
    WriterPool pool({2, 2, 1 << 20, 16}, realFiles(&input));
    ASSERT_TRUE(submitText(&pool, dir.path() + "/before", "written"));
    (void)submitText(&pool, c.path, "text");
    std::optional<WriterPool::Failure> failure = pool.finish();
    ASSERT_TRUE(failure.has_value()) << c.path;
    EXPECT_EQ(failure->sequence, 1);
    EXPECT_EQ(failure->path, c.path);
    EXPECT_EQ(failure->outcome.open, c.open) << c.path;
    EXPECT_EQ(failure->outcome.error, c.error) << c.path;
    EXPECT_EQ(fileText(dir.path() + "/before"), "written");
  }
  EXPECT_EQ(fileText(refusedPath), "keep");
}

// A fault injected into the write: the file that fails first in time is a
// later one; finish() still names the earliest failed file in submission
// order, which a worker was writing when the later one failed.
TEST(WriterPool, ReportsTheEarliestFailedFileNotTheFirstToFail) {
  std::promise<void> laterFailed;
  std::shared_future<void> laterFailedSeen = laterFailed.get_future().share();
  WriterPool pool({2, 2, 1 << 20, 16}, [&](const std::string& path, std::string_view) {
    FileWriteOutcome outcome;
    if (path == "earlier") {
      laterFailedSeen.wait();
      outcome.error = EIO;
    } else if (path == "later") {
      outcome.error = ENOSPC;
      laterFailed.set_value();
    }
    return outcome;
  });
  ASSERT_TRUE(submitText(&pool, "earlier", "a"));
  ASSERT_TRUE(submitText(&pool, "later", "b"));
  std::optional<WriterPool::Failure> failure = pool.finish();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->path, "earlier");
  EXPECT_EQ(failure->sequence, 0);
  EXPECT_EQ(failure->outcome.error, EIO);
}

// After a failure the files still waiting are dropped unwritten, failed()
// turns true and submit() refuses more.
TEST(WriterPool, DropsTheWaitingFilesAfterAFailure) {
  std::promise<void> queued;
  std::shared_future<void> queuedSeen = queued.get_future().share();
  std::mutex mutex;
  std::vector<std::string> written;
  WriterPool pool({1, 4, 1 << 20, 16}, [&](const std::string& path, std::string_view) {
    FileWriteOutcome outcome;
    if (path == "fails") {
      queuedSeen.wait();
      outcome.open = OpenResult::Failed;
      outcome.error = EACCES;
    }
    std::lock_guard<std::mutex> lock(mutex);
    written.push_back(path);
    return outcome;
  });
  ASSERT_TRUE(submitText(&pool, "fails", "a"));
  ASSERT_TRUE(submitText(&pool, "waits1", "b"));
  ASSERT_TRUE(submitText(&pool, "waits2", "c"));
  queued.set_value();
  while (!pool.failed()) std::this_thread::yield();
  EXPECT_FALSE(submitText(&pool, "refused", "d"));
  std::optional<WriterPool::Failure> failure = pool.finish();
  ASSERT_TRUE(failure.has_value());
  EXPECT_EQ(failure->path, "fails");
  EXPECT_EQ(failure->outcome.open, OpenResult::Failed);
  EXPECT_EQ(failure->outcome.error, EACCES);
  EXPECT_EQ(written, std::vector<std::string>{"fails"});
  EXPECT_TRUE(pool.finish().has_value());  // the same failure again
}

}  // namespace
