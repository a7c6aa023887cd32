#pragma once

// Reading one spectrum block: a spectrum line of the spec file ("@A", or a
// device line "@NAME" that the scan header announced) with its backslash
// continuation lines, and the assembling of a taken block into one text of
// channel values. Blocks are taken whole, however long their lines.

#include <string>
#include <string_view>
#include <vector>

#include "io/input_stream.h"
#include "text/words.h"

enum class BlockResult {
  NoBlock,       // no block here; nothing was consumed
  BlockRead,     // a block was assembled into the text
  BlockSkipped,  // a block was found and passed over
};

// Which separators the assembling puts between the pieces of a block.
enum class BlockOrigin {
  SpecFile,      // a blank whenever the text is not empty
  SeparateFile,  // a blank before every piece after the first
};

// Appends the block whose first piece is `firstPiece` (the rest of the "@A"
// line, without its final CR) to *text, reading continuation lines from
// `input` while a piece ends in a backslash; each continuation line loses one
// final CR. Leading whitespace of each piece is skipped; a final backslash is
// removed (the whitespace before it stays), and the last piece loses its
// trailing whitespace. The block also ends at the end of the input.
// `firstPiece` may point into the buffer of `input`.
void assembleBlock(InputStream* input, std::string_view firstPiece, BlockOrigin origin,
                   std::string* text);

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
  // of a "#@NAME FORMAT" announcement.
  void noteHeaderLine(std::string_view line);

  // The length of the line's leading "@A" or "@NAME" when it begins a
  // spectrum block, else 0. An announced name is matched before "@A", so that
  // "@A1 5" is device A1's value 5 once "#@A1 %16C" announced it.
  size_t blockPrefix(std::string_view line) const;

 private:
  std::vector<std::string> names_;  // announced names, without the '@'
};

// With the next input character '@': reads the spectrum line there and, when
// `take`, assembles it into *text, otherwise passes over it and its
// continuation lines. A line that begins no block stays in the input
// (NoBlock).
BlockResult readSpecFileBlock(InputStream* input, const SpectrumLineNames& names, bool take,
                              std::string* text);

