#pragma once

// HeldBytes: a destination that keeps what is written to it, for text that
// may have to be dropped before it goes anywhere (--last on an input read
// once holds each scan until the next one starts). Up to a memory limit the
// bytes stay in memory; past it they all move to an unnamed temporary file
// (O_TMPFILE, or a file unlinked at once where the file system lacks it)
// made in the first folder of a list that takes one, so memory stays
// bounded whatever the size of the text. clear() forgets the bytes and keeps
// the file (emptied) for the next text. The file goes when the object does.
//
// write() fails only when the temporary file cannot be made or written: the
// errno of the last folder tried, or of the write. writeTo() hands the bytes
// on in order.

#include <cstddef>
#include <string>
#include <vector>

#include "io/buffered_writer.h"
#include "io/output_destination.h"

class HeldBytes final : public OutputDestination {
 public:
  static constexpr size_t kDefaultMemoryLimit = size_t{64} << 20;

  // `folders`: where the temporary file may be made, tried in order.
  HeldBytes(std::vector<std::string> folders, size_t memoryLimit = kDefaultMemoryLimit);
  ~HeldBytes() override;
  HeldBytes(const HeldBytes&) = delete;
  HeldBytes& operator=(const HeldBytes&) = delete;

  int write(const char* data, size_t size) override;

  // Forgets the bytes held.
  void clear();
  // The bytes held.
  unsigned long long size() const { return spilled_ ? fileSize_ : memory_.size(); }
  // Whether the bytes held are in the temporary file.
  bool spilled() const { return spilled_; }
  // The folder of the temporary file, or the last one tried when none could
  // be made; empty before the first spill.
  const std::string& folder() const { return folder_; }

  // Appends every byte held to `out`, in order; 0, or the errno of a failed
  // read of the temporary file (out's own failures stay in out).
  int writeTo(BufferedWriter* out) const;

 private:
  // Moves the bytes in memory to the temporary file, making it if needed.
  int spill();
  int writeToFile(const char* data, size_t size);

  const std::vector<std::string> folders_;
  const size_t memoryLimit_;
  std::string memory_;
  int fd_ = -1;
  bool spilled_ = false;
  unsigned long long fileSize_ = 0;
  std::string folder_;
};
