#include "io/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "io/file_descriptor.h"

namespace {

// The table of temporaries that a signal handler removes (see the header).
// These two are the program's only mutable state outside objects: a handler
// can reach nothing else.
std::atomic<const char*> g_temporaries[kTemporarySlots];
std::atomic<bool> g_dying{false};

constexpr std::string_view kTag = ".scansift-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kMaxBaseInName = 200;
constexpr int kNameAttempts = 8;  // a temporary's name stays below NAME_MAX

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

std::string_view lastPart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? std::string_view(path)
                                    : std::string_view(path).substr(slash + 1);
}

// "FOLDER/.BASE.scansift-PID-" for `target`.
std::string temporaryStem(const std::string& target) {
  std::string stem = folderOf(target);
  stem += "/.";
  stem += lastPart(target).substr(0, kMaxBaseInName);
  stem += kTag;
  stem += std::to_string(getpid());
  stem += '-';
  return stem;
}

// Claims a slot of the table for `name` (filled by `fill(i)` for slot i
// before it is published); returns the slot, or -1 when the table is full.
int claimSlot(char* name, const std::function<void(int)>& fill) {
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (g_temporaries[i].load() != nullptr) continue;
    fill(i);
    const char* expected = nullptr;
    if (g_temporaries[i].compare_exchange_strong(expected, name)) return i;
  }
  return -1;
}

// Takes the name out of the table; one a handler may be reading is never
// freed (the process is ending anyway).
void releaseSlot(int* slot, std::unique_ptr<char[]>* name) {
  if (*slot >= 0) {
    g_temporaries[*slot].store(nullptr);
    if (g_dying.load()) (void)name->release();
    *slot = -1;
  }
  name->reset();
}

int closeChecked(int* fd) {
  int error = 0;
  if (*fd >= 0 && ::close(*fd) != 0 && errno != EINTR) error = errno;
  *fd = -1;
  return error;
}

extern "C" void removeTemporariesAndDie(int sig) {
  g_dying.store(true);
  // Twice: a thread that was naming a temporary as the flag was set sees
  // it once its name exists and removes it itself; the pause lets it, and
  // the second pass takes what it could not.
  for (int pass = 0; pass < 2; ++pass) {
    for (auto& slot : g_temporaries) {
      if (const char* name = slot.load()) (void)unlink(name);
    }
    if (pass == 0) {
      const struct timespec pause { 0, 2'000'000 };
      (void)nanosleep(&pause, nullptr);
    }
  }
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigemptyset(&fallback.sa_mask);
  (void)sigaction(sig, &fallback, nullptr);
  (void)raise(sig);  // delivered when the handler returns: the default action
}

constexpr int kCleanedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGPIPE};

}  // namespace

FileIdentity identityOf(const struct stat& st) {
  return FileIdentity{static_cast<unsigned long long>(st.st_dev),
                      static_cast<unsigned long long>(st.st_ino)};
}

AtomicFile::~AtomicFile() { discard(); }

AtomicFile::OpenResult AtomicFile::open(const std::string& path, const RefusedFiles* refused,
                                        ReplacedFiles* replaced) {
  // One lstat in the common cases (no file yet, a regular file).
  struct stat st;
  const bool exists = lstat(path.c_str(), &st) == 0;
  return openLooked(path, exists ? &st : nullptr, exists ? 0 : errno, refused, replaced);
}

AtomicFile::OpenResult AtomicFile::openUnlessHolding(const std::string& path, std::string_view text,
                                                     const RefusedFiles* refused,
                                                     ReplacedFiles* replaced, bool* kept) {
  *kept = false;
  struct stat st;
  const bool exists = lstat(path.c_str(), &st) == 0;
  if (exists && holdsTextAt(path, st, text, refused)) {
    *kept = true;
    return OpenResult::Opened;
  }
  return openLooked(path, exists ? &st : nullptr, exists ? 0 : errno, refused, replaced);
}

AtomicFile::OpenResult AtomicFile::openLooked(const std::string& path, const struct stat* looked,
                                              int lookError, const RefusedFiles* refused,
                                              ReplacedFiles* replaced) {
  replaced_ = replaced;
  openError_ = 0;
  written_ = 0;
  lengthBefore_ = -1;
  direct_ = false;
  anonymous_ = false;
  struct stat st {};
  bool exists = looked != nullptr;
  if (exists) st = *looked;
  bool atomic = exists ? S_ISREG(st.st_mode) : lookError == ENOENT;
  target_ = path;
  if (exists && S_ISLNK(st.st_mode)) atomic = followLink(path, &st, &exists);
  existed_ = exists;
  if (exists && refused && (*refused)(st)) return OpenResult::Refused;
  if (atomic) {
    const int error = openTemporary();
    if (error == 0) {
      if (exists) {
        (void)fchmod(fd_, st.st_mode & 07777);
        if (target_ == path) lengthBefore_ = static_cast<long long>(st.st_size);
      }
      return OpenResult::Opened;
    }
    releaseSlot(&slot_, &temp_);
    // A folder this process may not create files in: write over the file.
    if (!exists || (error != EACCES && error != EPERM)) {
      openError_ = error;
      return OpenResult::Failed;
    }
  }
  return openDirect(path, exists ? &st : nullptr);
}

bool AtomicFile::followLink(const std::string& path, struct stat* st, bool* exists) {
  // Replace the file the link points to; a dangling link is written
  // through (creating its file), as before.
  *exists = ::stat(path.c_str(), st) == 0;
  if (!*exists || !S_ISREG(st->st_mode)) return false;
  char* resolved = realpath(path.c_str(), nullptr);
  if (resolved == nullptr) return false;
  target_ = resolved;
  std::free(resolved);
  return true;
}

int AtomicFile::openTemporary() {
  // A file without a name, named at commit(): nothing to remove after an
  // interruption. File systems without O_TMPFILE get a named temporary.
  const std::string folder = folderOf(target_);
  fd_ = ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
  anonymous_ = fd_ >= 0;
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      claimTemporaryName(attempt);
      fd_ = ::open(temp_.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
    }
    if (fd_ >= 0 && g_dying.load()) (void)unlink(temp_.get());  // a handler ran past it
  }
  return fd_ >= 0 ? 0 : errno;
}

AtomicFile::OpenResult AtomicFile::openDirect(const std::string& path, const struct stat* st) {
  direct_ = true;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    openError_ = errno;
    return OpenResult::Failed;
  }
  if (st != nullptr && S_ISREG(st->st_mode)) {
    lengthBefore_ = static_cast<long long>(st->st_size);
  }
  return OpenResult::Opened;
}

void AtomicFile::claimTemporaryName(int attempt) {
  releaseSlot(&slot_, &temp_);
  const std::string stem = temporaryStem(target_);
  const size_t room = stem.size() + 24;
  temp_.reset(new char[room]);
  auto fill = [&](int n) {
    std::snprintf(temp_.get(), room, "%s%d%s", stem.c_str(), n, kSuffix.data());
  };
  // A later attempt (a stale temporary of an earlier process with this PID
  // holds the name) takes a name outside the table's numbers.
  slot_ = attempt == 0 ? claimSlot(temp_.get(), fill) : -1;
  if (slot_ < 0) fill(kTemporarySlots * (attempt + 1));
}

int AtomicFile::write(const char* data, size_t size) {
  return writeFully(fd_, data, size, &written_);
}

// Names the anonymous file `name`; 0 or the errno.
static int linkAnonymous(int fd, const char* name) {
  char self[32];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0) return 0;
  const int error = errno;
  // Without /proc, only a process allowed to open by handle can name it.
  if (error == ENOENT && linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) return 0;
  return error;
}

int AtomicFile::commit() {
  if (fd_ < 0) return EBADF;
  if (direct_) return commitDirect();
  if (anonymous_) return commitAnonymous();
  if (int error = closeChecked(&fd_); error != 0) {
    discard();
    return error;
  }
  const int error = replaceTarget();
  if (error != 0) discard();
  return error;
}

int AtomicFile::commitDirect() {
  int error = 0;
  if (lengthBefore_ > 0 && static_cast<unsigned long long>(lengthBefore_) > written_ &&
      ftruncate(fd_, static_cast<off_t>(written_)) != 0) {
    error = errno;
  }
  const int closed = closeChecked(&fd_);
  return error != 0 ? error : closed;
}

int AtomicFile::commitAnonymous() {
  // A new name: linked in place at once, failing should the name have
  // appeared meanwhile (then it is replaced as below).
  int error = existed_ ? EEXIST : linkAnonymous(fd_, target_.c_str());
  if (error == EEXIST) {
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
      claimTemporaryName(attempt);
      error = linkAnonymous(fd_, temp_.get());
      if (error != EEXIST) break;
    }
    if (error == 0 && g_dying.load()) error = EINTR;  // a handler ran past it
    if (error == 0) error = replaceTarget();
  }
  const int closed = closeChecked(&fd_);
  if (error != 0) discard();
  return error != 0 ? error : closed;
}

int AtomicFile::replaceTarget() {
  // Exchanged rather than renamed over: a rename over a file makes ext4
  // write out the new file at once (auto_da_alloc), which made a re-run twice
  // as slow. The temporary's name then holds the old file, held open so that
  // its blocks are freed out of the way (io/replaced_files.h), and removed.
  if (renameat2(AT_FDCWD, temp_.get(), AT_FDCWD, target_.c_str(), RENAME_EXCHANGE) == 0) {
    const int old = replaced_ ? ::open(temp_.get(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
    (void)unlink(temp_.get());
    releaseSlot(&slot_, &temp_);
    if (old >= 0) replaced_->keep(old);
    return 0;
  }
  const int old = replaced_ ? ::open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (::rename(temp_.get(), target_.c_str()) != 0) {
    const int error = errno;
    if (old >= 0) ::close(old);
    return error;
  }
  releaseSlot(&slot_, &temp_);
  if (old >= 0) replaced_->keep(old);
  return 0;
}

void AtomicFile::discard() {
  (void)closeChecked(&fd_);
  if (temp_) (void)unlink(temp_.get());
  releaseSlot(&slot_, &temp_);
}

bool holdsTextAt(const std::string& path, const struct stat& st, std::string_view text,
                 const RefusedFiles* refused) {
  if (!S_ISREG(st.st_mode) || static_cast<unsigned long long>(st.st_size) != text.size() ||
      (refused && (*refused)(st))) {
    return false;
  }
  // Read and write: the new modification time needs a descriptor that may
  // write (or ownership), and a file this process may not write is replaced
  // as any other.
  FileDescriptor fd(::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC));
  struct stat opened;
  if (!fd.valid() || fstat(fd.get(), &opened) != 0 || identityOf(opened) != identityOf(st)) {
    return false;
  }
  // Only what the page cache holds is compared: RWF_NOWAIT fails (EAGAIN)
  // rather than wait for the disk, and a file not in memory is replaced,
  // which costs no read.
  char block[64 * 1024];
  size_t at = 0;
  for (;;) {
    struct iovec piece = {block, sizeof block};
    const ssize_t got = preadv2(fd.get(), &piece, 1, static_cast<off_t>(at), RWF_NOWAIT);
    if (got < 0) return false;
    if (got == 0) break;
    const size_t n = static_cast<size_t>(got);
    if (n > text.size() - at || std::memcmp(block, text.data() + at, n) != 0) return false;
    at += n;
  }
  return at == text.size() && futimens(fd.get(), nullptr) == 0;
}

bool holdsTextAlready(const std::string& path, std::string_view text, const RefusedFiles* refused) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && holdsTextAt(path, st, text, refused);
}

FileWriteOutcome writeWholeFile(const std::string& path, std::string_view text,
                                const RefusedFiles* refused, ReplacedFiles* replaced) {
  AtomicFile file;
  FileWriteOutcome outcome;
  bool kept;
  outcome.open = file.openUnlessHolding(path, text, refused, replaced, &kept);
  if (kept) return outcome;
  if (outcome.open == AtomicFile::OpenResult::Failed) outcome.error = file.openError();
  if (outcome.open != AtomicFile::OpenResult::Opened) return outcome;
  outcome.error = file.write(text.data(), text.size());
  outcome.error = outcome.error != 0 ? outcome.error : file.commit();
  return outcome;
}

int removeStaleTemporaries(const std::string& outputPath) {
  const std::string folder = folderOf(outputPath);
  std::string start = ".";
  start += lastPart(outputPath).substr(0, kMaxBaseInName);
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 0;
  int removed = 0;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(dir)) {
    std::string_view name(entry->d_name);
    if (!name.starts_with(start) || !name.ends_with(kSuffix)) continue;
    const size_t tag = name.rfind(kTag);
    if (tag == std::string_view::npos || tag < start.size()) continue;
    // PID "-" N ".tmp"
    std::string_view rest = name.substr(tag + kTag.size());
    rest.remove_suffix(kSuffix.size());
    const size_t dash = rest.find('-');
    if (dash == 0 || dash == std::string_view::npos || dash > 9) continue;
    long pid = 0;
    bool digits = true;
    for (char c : rest.substr(0, dash)) {
      digits = digits && c >= '0' && c <= '9';
      pid = pid * 10 + (c - '0');
    }
    for (char c : rest.substr(dash + 1)) digits = digits && c >= '0' && c <= '9';
    if (!digits || dash + 1 == rest.size() || pid <= 0 || pid == self) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH)
      continue;  // alive, or not ours to judge
    if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) ++removed;
  }
  closedir(dir);
  return removed;
}

struct TemporaryCleanup::Saved {
  struct sigaction before[std::size(kCleanedSignals)];
  bool installed[std::size(kCleanedSignals)] = {};
};

TemporaryCleanup::TemporaryCleanup() : saved_(std::make_unique<Saved>()) {
  g_dying.store(false);
  struct sigaction action {};
  action.sa_handler = removeTemporariesAndDie;
  sigemptyset(&action.sa_mask);
  for (int sig : kCleanedSignals) sigaddset(&action.sa_mask, sig);
  for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
    struct sigaction& before = saved_->before[i];
    if (sigaction(kCleanedSignals[i], nullptr, &before) != 0) continue;
    if (before.sa_handler == SIG_IGN) continue;  // nohup, say: stays ignored
    saved_->installed[i] = sigaction(kCleanedSignals[i], &action, nullptr) == 0;
  }
}

TemporaryCleanup::~TemporaryCleanup() {
  for (size_t i = 0; i < std::size(kCleanedSignals); ++i) {
    if (saved_->installed[i]) (void)sigaction(kCleanedSignals[i], &saved_->before[i], nullptr);
  }
}
