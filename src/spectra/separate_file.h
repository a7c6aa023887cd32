#pragma once

// SeparateFileSource: the spectrum of a point kept in a file of its own,
// named "%s_%03i_%03i.mca" from the -PM prefix, the scan number and the point
// number. The file is opened and closed within one call; its stream and the
// name buffer are kept for the next point.

#include <memory>
#include <string>
#include <string_view>

#include "io/buffered_writer.h"
#include "io/input_stream.h"
#include "spectra/spectrum_blocks.h"
#include "spectra/spectrum_text.h"

// Replaces *name by PREFIX_SSS_PPP.mca ("%03i": at least three characters, a
// negative number keeps its sign inside the width: -1 gives "-01").
void formatSpectrumFileName(std::string* name, std::string_view prefix, int scanNumber,
                            int pointNumber);

class SeparateFileSource {
 public:
  SeparateFileSource() = default;
  SeparateFileSource(const SeparateFileSource&) = delete;
  SeparateFileSource& operator=(const SeparateFileSource&) = delete;

  // Opens the file of the point; NoBlock, silently, when it cannot be
  // opened. Otherwise writes " (NAME)" to `messages` and looks for the first
  // line whose first word is exactly "@A": NoBlock when there is none,
  // BlockSkipped when found and not `take`, else the block is copied into
  // *text (BlockRead).
  BlockResult readBlock(std::string_view prefix, int scanNumber, int pointNumber, bool take,
                        SpectrumText* text, BufferedWriter* messages);

  // The first file whose reading failed (a read error, compressed data that
  // cannot be decoded) and why; the name is empty while none has. The block
  // of that file holds what was read before the failure.
  const std::string& failedFile() const { return failedFile_; }
  const ReadFailure& failure() const { return failure_; }

 private:
  static constexpr size_t kInitialCapacity = size_t{1} << 16;
  // Moves input_ past the first word "@A" that starts a line; false at the end.
  bool findBlockStart();

  std::unique_ptr<InputStream> input_;  // made at the first file, open only within readBlock()
  std::string name_;
  std::string failedFile_;
  ReadFailure failure_;
};
