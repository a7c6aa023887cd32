#include "spectra/spectrum_blocks.h"

#include "text/chars.h"

namespace {

bool endsInBackslash(std::string_view line) { return !line.empty() && line.back() == '\\'; }

// Appends one piece; true when the block continues on the next line.
bool appendPiece(std::string_view piece, bool separatorDue, std::string* text) {
  size_t start = 0;
  while (start < piece.size() && isSpace(piece[start])) ++start;
  piece.remove_prefix(start);
  bool continues = endsInBackslash(piece);
  if (continues) {
    piece.remove_suffix(1);
  } else {
    size_t length = piece.size();
    while (length > 0 && isSpace(piece[length - 1])) --length;
    piece = piece.substr(0, length);
  }
  if (separatorDue) text->push_back(' ');
  text->append(piece);
  return continues;
}

}  // namespace

void assembleBlock(InputStream* input, std::string_view firstPiece, BlockOrigin origin,
                   std::string* text) {
  std::string_view piece = firstPiece;
  bool first = true;
  for (;;) {
    bool separatorDue = origin == BlockOrigin::SpecFile ? !text->empty() : !first;
    if (!appendPiece(piece, separatorDue, text)) return;
    first = false;
    if (!input->readLine(&piece)) return;
    piece = withoutFinalCr(piece);
  }
}

BlockResult readSpecFileBlock(InputStream* input, bool take, std::string* text) {
  std::string_view line;
  if (!input->peekLine(&line)) return BlockResult::NoBlock;
  line = withoutFinalCr(line);
  if (line.size() < 2 || line[0] != '@' || line[1] != 'A') return BlockResult::NoBlock;
  input->consumeLine();
  if (take) {
    assembleBlock(input, line.substr(2), BlockOrigin::SpecFile, text);
    return BlockResult::BlockRead;
  }
  while (endsInBackslash(line)) {
    if (!input->readLine(&line)) break;
    line = withoutFinalCr(line);
  }
  return BlockResult::BlockSkipped;
}
