#pragma once

// ReplacedFiles: keeps the files that output files replaced open until a
// process of their own closes them, so that a run over its own earlier
// output does not wait for the file system to free the old files' blocks.
//
// Renaming a new file over an old one drops the old file's last name; its
// blocks are freed when the last descriptor of it closes, and on a disk
// that discards freed blocks that costs far more than writing the new file
// (15,774 replaced files of 256 MiB: 3.4 s to free, 0.5 s to write). A
// thread of this process would not help: a process's exit closes its
// descriptors and waits for that freeing. So keep() takes a descriptor
// (O_PATH) of the old file, and a batch of them, or whatever is kept when
// the object goes, is handed to a detached process (fork twice) that closes
// all its other descriptors first (standard output and error included, so a
// reader of them sees their end when this process ends), then the kept ones,
// and exits. The freeing happens there, after this run may have ended. When
// no process can be started, the descriptors are closed here.
//
// keep() may be called from several threads at once.

#include <mutex>
#include <vector>

class ReplacedFiles {
 public:
  ReplacedFiles();
  // Hands over whatever is still kept.
  ~ReplacedFiles();
  ReplacedFiles(const ReplacedFiles&) = delete;
  ReplacedFiles& operator=(const ReplacedFiles&) = delete;

  // Takes ownership of `fd`, a descriptor of a file that has just lost its
  // name. A negative fd is ignored.
  void keep(int fd);
  // Hands over what is kept now.
  void handOver();

 private:
  // REQUIRES: mutex_ held.
  void handOverLocked();

  std::mutex mutex_;
  std::vector<int> kept_;
  size_t batch_;
};
