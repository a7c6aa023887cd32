#pragma once

// Reading one spectrum block: a spectrum line of the spec file ("@A", or a
// device line "@NAME" that the scan header announced) with its backslash
// continuation lines, taken into a SpectrumText as it stands in the file.
// Blocks are taken whole, however long their lines.

#include <functional>
#include <string>
#include <string_view>
#include <unordered_set>

#include "io/input_stream.h"
#include "spectra/spectrum_text.h"
#include "text/words.h"

enum class BlockResult {
  NoBlock,       // no block here; nothing was consumed
  BlockRead,     // a block was taken into the text
  BlockSkipped,  // a block was found and passed over
};

// Copies a block into *text, line by line: `firstLine` (the rest of the first
// line, without its line feed) and then, while the last line copied ends in a
// backslash (after one final CR is set aside), the next line of `input`. The
// block also ends at the end of the input. `firstLine` may point into the
// buffer of `input`.
void copyBlockLines(InputStream* input, std::string_view firstLine, BlockOrigin origin,
                    SpectrumText* text);

// Which lines of a scan begin a spectrum block: every line that begins with
// "@A" (whatever follows), and the device lines that a scan header line
// "#@NAME FORMAT" announced, FORMAT being a channel-format word such as
// "%25C" or "16C" (an optional '%', digits, 'C'): lines that begin with
// "@NAME" and a blank or tab. Any other line beginning with '@' is no
// spectrum line.
class SpectrumLineNames {
 public:
  // Forgets the announced names (start of a scan).
  void clear() { names_.clear(); }

  // A comment line of the scan header (without its final CR): keeps the name
  // of a "#@NAME FORMAT" announcement. Constant time on average, however
  // many names the scan announces.
  void noteHeaderLine(std::string_view line);

  // The length of the line's leading "@A" or "@NAME" when it begins a
  // spectrum block, else 0. An announced name is matched before "@A", so that
  // "@A1 5" is device A1's value 5 once "#@A1 %16C" announced it. One hash
  // look-up of the line's first word.
  size_t blockPrefix(std::string_view line) const;

 private:
  // Looks names up by a view, without making a string.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view name) const { return std::hash<std::string_view>{}(name); }
  };
  // announced names, without the '@'
  std::unordered_set<std::string, NameHash, std::equal_to<>> names_;
};

// Reads the spectrum line at the input position and, when `take`, takes it
// into *text, otherwise passes over it and its continuation lines. A line
// that begins no block stays in the input (NoBlock). *next receives the byte
// that follows (or -1 at the end of the input) whatever the result.
//
// A block that lies whole in the bytes the input holds, with the byte after
// it, is taken as a view into the input buffer (SpectrumText::viewBlock) and
// nothing else is read: the view lives until the next reading call on
// `input`. Other blocks are copied.
BlockResult readSpecFileBlock(InputStream* input, const SpectrumLineNames& names, bool take,
                              SpectrumText* text, int* next);
