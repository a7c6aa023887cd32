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

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// "%25C", "16C": an optional '%', digits, 'C'.
bool isChannelFormat(std::string_view word) {
  size_t i = !word.empty() && word[0] == '%' ? 1 : 0;
  size_t digits = i;
  while (i < word.size() && isDigit(word[i])) ++i;
  return i > digits && i + 1 == word.size() && word[i] == 'C';
}

}  // namespace

void SpectrumLineNames::noteHeaderLine(std::string_view line) {
  if (line.size() < 3 || line[0] != '#' || line[1] != '@') return;
  size_t nameEnd = 2;
  while (nameEnd < line.size() && !isSpace(line[nameEnd])) ++nameEnd;
  size_t formatStart = nameEnd;
  while (formatStart < line.size() && isBlank(line[formatStart])) ++formatStart;
  if (nameEnd == 2 || formatStart == nameEnd) return;
  size_t formatEnd = formatStart;
  while (formatEnd < line.size() && !isSpace(line[formatEnd])) ++formatEnd;
  if (!isChannelFormat(line.substr(formatStart, formatEnd - formatStart))) return;
  std::string_view name = line.substr(2, nameEnd - 2);
  if (name == "A") return;  // "@A" lines are blocks anyway
  for (const std::string& known : names_) {
    if (known == name) return;
  }
  names_.emplace_back(name);
}

size_t SpectrumLineNames::blockPrefix(std::string_view line) const {
  if (line.empty() || line[0] != '@') return 0;
  for (const std::string& name : names_) {
    size_t prefix = 1 + name.size();
    if (line.size() > prefix && line.compare(1, name.size(), name) == 0 && isBlank(line[prefix])) {
      return prefix;
    }
  }
  return line.size() >= 2 && line[1] == 'A' ? 2 : 0;
}

BlockResult readSpecFileBlock(InputStream* input, const SpectrumLineNames& names, bool take,
                              std::string* text) {
  std::string_view line;
  if (!input->peekLine(&line)) return BlockResult::NoBlock;
  line = withoutFinalCr(line);
  size_t prefix = names.blockPrefix(line);
  if (prefix == 0) return BlockResult::NoBlock;
  input->consumeLine();
  if (take) {
    assembleBlock(input, line.substr(prefix), BlockOrigin::SpecFile, text);
    return BlockResult::BlockRead;
  }
  while (endsInBackslash(line)) {
    if (!input->readLine(&line)) break;
    line = withoutFinalCr(line);
  }
  return BlockResult::BlockSkipped;
}
