#include "io/atomic_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace {

// The table of temporaries that a signal handler removes (see the header).
// These two are the program's only mutable state outside objects: a handler
// can reach nothing else.
std::atomic<const char*> g_temporaries[kTemporarySlots];
std::atomic<bool> g_dying{false};

constexpr std::string_view kTag = ".scansift-";
constexpr std::string_view kSuffix = ".tmp";
constexpr size_t kMaxBaseInName = 200;  // a temporary's name stays below NAME_MAX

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
  for (auto& slot : g_temporaries) {
    if (const char* name = slot.load()) (void)unlink(name);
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
  replaced_ = replaced;
  openError_ = 0;
  written_ = 0;
  sizeBefore_ = 0;
  keepMode_ = false;
  direct_ = false;
  struct stat st;
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && refused && (*refused)(st)) return OpenResult::Refused;
  target_ = path;
  bool atomic = exists ? S_ISREG(st.st_mode) : errno == ENOENT;
  struct stat link;
  if (atomic && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // Replace the file the link points to; a dangling link is written
    // through (creating its file), as before.
    char* resolved = exists ? realpath(path.c_str(), nullptr) : nullptr;
    if (resolved) {
      target_ = resolved;
      std::free(resolved);
    } else {
      atomic = false;
    }
  }
  if (atomic) {
    std::string stem = temporaryStem(target_);
    const size_t room = stem.size() + 24;
    temp_.reset(new char[room]);
    auto fill = [&](int n) {
      std::snprintf(temp_.get(), room, "%s%d%s", stem.c_str(), n, kSuffix.data());
    };
    slot_ = claimSlot(temp_.get(), fill);
    int n = slot_ >= 0 ? slot_ : kTemporarySlots;
    if (slot_ < 0) fill(n);
    for (;;) {
      fd_ = ::open(temp_.get(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
      if (fd_ >= 0 || errno != EEXIST) break;
      // A stale temporary of an earlier process with this PID: another name.
      releaseSlot(&slot_, &temp_);
      temp_.reset(new char[room]);
      fill(n += kTemporarySlots);
    }
    if (fd_ >= 0) {
      if (g_dying.load()) {  // a handler ran past this slot: remove it here
        (void)unlink(temp_.get());
      }
      if (exists) {
        keepMode_ = true;
        mode_ = st.st_mode & 07777;
        (void)fchmod(fd_, mode_);
      }
      return OpenResult::Opened;
    }
    const int error = errno;
    releaseSlot(&slot_, &temp_);
    // A folder this process may not create files in: write over the file.
    if (!exists || (error != EACCES && error != EPERM)) {
      openError_ = error;
      return OpenResult::Failed;
    }
  }
  direct_ = true;
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) {
    openError_ = errno;
    return OpenResult::Failed;
  }
  if (exists && S_ISREG(st.st_mode)) sizeBefore_ = static_cast<unsigned long long>(st.st_size);
  return OpenResult::Opened;
}

int AtomicFile::write(const char* data, size_t size) {
  return writeFully(fd_, data, size, &written_);
}

int AtomicFile::commit() {
  if (fd_ < 0) return EBADF;
  if (direct_) {
    int error = 0;
    if (sizeBefore_ > written_ && ftruncate(fd_, static_cast<off_t>(written_)) != 0) error = errno;
    const int closed = closeChecked(&fd_);
    return error != 0 ? error : closed;
  }
  if (int error = closeChecked(&fd_); error != 0) {
    discard();
    return error;
  }
  // The old file, held across the rename so that its blocks are freed out
  // of the way (io/replaced_files.h).
  const int old = replaced_ ? ::open(target_.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC) : -1;
  if (::rename(temp_.get(), target_.c_str()) != 0) {
    const int error = errno;
    if (old >= 0) ::close(old);
    discard();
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

FileWriteOutcome writeWholeFile(const std::string& path, std::string_view text,
                                const RefusedFiles* refused, ReplacedFiles* replaced) {
  AtomicFile file;
  FileWriteOutcome outcome;
  outcome.open = file.open(path, refused, replaced);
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
