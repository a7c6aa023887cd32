#pragma once

// Reading one spectrum block: an "@A" line of the spec file with its
// backslash continuation lines, and the assembling of a taken block into one
// text of channel values. Blocks are taken whole, however long their lines.

#include <string>
#include <string_view>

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

// With the next input character '@': reads the "@A" line there and, when
// `take`, assembles it into *text, otherwise passes over it and its
// continuation lines. A line that does not begin with "@A" stays in the input
// (NoBlock).
BlockResult readSpecFileBlock(InputStream* input, bool take, std::string* text);

