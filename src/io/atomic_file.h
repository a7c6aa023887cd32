#pragma once

// AtomicFile: an output file that is replaced whole or not at all.
//
// open() makes a file without a name (O_TMPFILE) in the folder of the
// output file and the text goes there; commit() names it: a new output
// file is linked into place (linkat), an existing one is exchanged with it
// (linked first under a temporary name ".NAME.scansift-PID-N.tmp", NAME the
// output file's name cut to 200 bytes, PID this process, N a number; then
// renameat2 RENAME_EXCHANGE, and the temporary name, which then holds the
// old file, is removed). Exchanged, not renamed over: a rename over a file
// makes ext4 write the new file out at once (auto_da_alloc), which made a
// re-run twice as slow. A file system without O_TMPFILE gets a named
// temporary from the start. A reader, a crash or a second run at the same
// time sees the old file whole or the new one whole, never a mix. A file
// that failed (a failed write, a failed close) is never put in place:
// discard(), or the destructor, drops it, and the old file stays as it was.
// The new file gets the permission bits of the file it replaces. A symbolic
// link to a regular file is kept: the file it points to is replaced.
//
// Outputs that are not regular files (/dev/null, a FIFO, a terminal) are
// written directly, as they always were; so is a regular file whose folder
// does not let this process create a file (EACCES, EPERM) but that can be
// opened for writing: it is written over from the start and cut to length.
//
// Before anything is created, an existing output file is looked up by device
// and inode and refused when `refused` says it is an input of the run (it is
// then left untouched, also when it could not be opened for writing).
//
// The replaced file is not freed by the rename: commit() hands a descriptor
// of it to `replaced` (io/replaced_files.h), which frees it out of the run's
// way. Without `replaced` it is freed at the rename.
//
// Interruption. A file without a name needs nothing: the system drops it
// when the process ends. While a temporary name exists (from its link to
// the end of the exchange) it stands in a fixed table of this process (the
// one mutable state of the program outside objects; a signal handler can
// reach nothing else). TemporaryCleanup, made once by runScansift, installs
// handlers for SIGINT, SIGTERM, SIGHUP and SIGPIPE (those not ignored at the
// start) that only unlink the names of the table (twice, 2 ms apart, see
// below), then die of the signal as before (default action, raised again).
// Each slot is an atomic pointer to a name its AtomicFile keeps alive; an
// AtomicFile that takes its name out of the table while a handler runs
// never frees it (the handler sets a flag first; both sides use
// sequentially consistent atomics), so the handler calls only unlink(),
// nanosleep(), sigaction() and raise(). A thread that links a temporary
// after the handler's first pass sees the flag and drops it itself; the
// second pass takes what such a thread left. A temporary created in the
// instant after the second pass, and those of a process that was killed
// (SIGKILL, the OOM killer), stay behind; removeStaleTemporaries() removes
// them at the next run: the temporaries of an output name whose PID is not
// a live process. A table that is full (kTemporarySlots names at once)
// leaves the newest out, for the next run to remove.

#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "io/output_destination.h"
#include "io/replaced_files.h"

struct FileIdentity {
  unsigned long long device = 0;
  unsigned long long inode = 0;
  bool operator==(const FileIdentity&) const = default;
};
FileIdentity identityOf(const struct stat& st);

// Says whether an existing output file (its stat) is an input of the run.
// Called from several threads at once.
using RefusedFiles = std::function<bool(const struct stat&)>;

class AtomicFile final : public OutputDestination {
 public:
  enum class OpenResult {
    Opened,
    Failed,   // error() holds the errno
    Refused,  // the file is an input; it was left untouched
  };

  AtomicFile() = default;
  // Discards what is not committed.
  ~AtomicFile() override;
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // REQUIRES: nothing open. `refused` and `replaced` may be null and must
  // outlive the file.
  OpenResult open(const std::string& path, const RefusedFiles* refused, ReplacedFiles* replaced);
  // open(), unless the regular file `path` holds exactly `text` already
  // (holdsTextAlready(), with the one lstat of the path that open() makes):
  // then *kept is set, Opened returned and nothing opened.
  OpenResult openUnlessHolding(const std::string& path, std::string_view text,
                               const RefusedFiles* refused, ReplacedFiles* replaced, bool* kept);
  bool isOpen() const { return fd_ >= 0; }
  // Whether the file this one replaces (or, written directly, overwrites) is
  // the regular file named at open() (no link followed) and was `length`
  // bytes long then.
  bool replacesFileOfLength(size_t length) const {
    return lengthBefore_ >= 0 && static_cast<unsigned long long>(lengthBefore_) == length;
  }
  // The errno of an open() that Failed.
  int openError() const { return openError_; }
  // Writes at the end of what is written; 0 or the errno.
  int write(const char* data, size_t size) override;
  // Puts the written file in place (link or exchange, or for a direct
  // output the cut to length and the close); 0 or the errno, and then
  // nothing is in place that was not before (but a close that fails after
  // the link of a file without a name is reported with the file in place).
  // Afterwards nothing is open.
  int commit();
  // Drops the file (a direct output is closed as it stands).
  void discard();
  // The bytes written since open().
  unsigned long long bytesWritten() const { return written_; }
  // The temporary's name while one exists, else empty.
  const char* temporaryName() const { return temp_ ? temp_.get() : ""; }

 private:
  int fd_ = -1;
  int openError_ = 0;
  bool direct_ = false;
  std::string target_;            // the name the file is put in place of
  std::unique_ptr<char[]> temp_;  // the temporary's name, in the table while slot_ >= 0
  int slot_ = -1;
  bool anonymous_ = false;  // an O_TMPFILE file, named at commit()
  bool existed_ = false;    // the output file existed at open()
  unsigned long long written_ = 0;
  // The length of the regular file at the output name when it was opened
  // (the one replaced, or a direct one to cut to length), or -1.
  long long lengthBefore_ = -1;
  ReplacedFiles* replaced_ = nullptr;

  // open() after the lstat of `path`: its result (null when it failed, with
  // `lookError` its errno).
  OpenResult openLooked(const std::string& path, const struct stat* looked, int lookError,
                        const RefusedFiles* refused, ReplacedFiles* replaced);
  // Makes temp_ a fresh temporary name, in the table when there is room
  // and `attempt` is 0.
  void claimTemporaryName(int attempt);
  // Puts the named temporary in place of target_; 0 or the errno.
  int replaceTarget();
  // open() of a symbolic link `path`: *st and *exists become those of the
  // file it points to, and target_ that file's real name when it is a
  // regular file. True when the file can be replaced (a regular file).
  bool followLink(const std::string& path, struct stat* st, bool* exists);
  // Opens fd_ on a temporary for target_: an anonymous file (anonymous_),
  // or where the file system has none, a named one (temp_). 0 or the errno.
  int openTemporary();
  // Opens `path` itself to be written over; `st` is that of the file there,
  // null when there is none.
  OpenResult openDirect(const std::string& path, const struct stat* st);
  // commit() of a file written over in place (direct_) and of an anonymous
  // temporary.
  int commitDirect();
  int commitAnonymous();
};

// Whether the regular file `path` (not a symbolic link, not refused) holds
// exactly `text`, as far as the page cache holds it: a file whose text is
// not all in memory counts as different, so the answer never waits for the
// disk. When it does hold it, its modification and change times are set to
// now, as a rewrite would set them. Needs a file this process may write.
bool holdsTextAlready(const std::string& path, std::string_view text, const RefusedFiles* refused);
// The same for the file whose lstat is `st`.
bool holdsTextAt(const std::string& path, const struct stat& st, std::string_view text,
                 const RefusedFiles* refused);

// Writes `text` to the file `path` as an AtomicFile (refusing what `refused`
// refuses) and commits it. A regular file `path` that holds exactly `text`
// already (holdsTextAlready) is left in place, only its modification time
// set to now: a re-run that writes what is there makes no name operations,
// which are what a re-run over many files spends its time on (each takes
// the folder's lock). Safe to call from several threads at once for
// distinct paths.
struct FileWriteOutcome {
  AtomicFile::OpenResult open = AtomicFile::OpenResult::Opened;
  int error = 0;  // the open's errno (Failed), or the first failed write's
  bool ok() const { return open == AtomicFile::OpenResult::Opened && error == 0; }
};
FileWriteOutcome writeWholeFile(const std::string& path, std::string_view text,
                                const RefusedFiles* refused, ReplacedFiles* replaced);

// Removes, in the folder of `outputPath`, the temporaries of AtomicFile
// whose output name begins with the last part of `outputPath` and whose PID
// is not a live process (nor this one). Returns how many it removed.
int removeStaleTemporaries(const std::string& outputPath);

// The signal handlers of the table above, for the life of the object (the
// earlier handlers come back after). One at a time.
class TemporaryCleanup {
 public:
  TemporaryCleanup();
  ~TemporaryCleanup();
  TemporaryCleanup(const TemporaryCleanup&) = delete;
  TemporaryCleanup& operator=(const TemporaryCleanup&) = delete;

 private:
  struct Saved;
  std::unique_ptr<Saved> saved_;
};

constexpr int kTemporarySlots = 64;
