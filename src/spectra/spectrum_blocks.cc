#include "spectra/spectrum_blocks.h"

#include "format/line_rules.h"
#include "text/chars.h"

void copyBlockLines(InputStream* input, std::string_view firstLine, BlockOrigin origin,
                    SpectrumText* text) {
  text->startLines(origin);
  text->appendLine(firstLine);
  std::string_view line;
  while (text->lastLineContinues() && input->readLine(&line)) text->appendLine(line);
}

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

void SpectrumLineNames::noteHeaderLine(std::string_view line) {
  std::string_view name;
  if (!spectrumNameAnnouncement(line, &name)) return;
  if (name == "A") return;  // "@A" lines are blocks anyway
  if (names_.find(name) == names_.end()) names_.emplace(name);
}

size_t SpectrumLineNames::blockPrefix(std::string_view line) const {
  if (line.empty() || line[0] != '@') return 0;
  // "@A" and a blank or tab: "A" is never a name of its own (noteHeaderLine),
  // so the usual block needs no lookup.
  if (line.size() > 2 && line[1] == 'A' && isBlank(line[2])) return 2;
  if (!names_.empty()) {
    // Names hold no whitespace: only the word up to the first blank or tab
    // can be one, and only when a blank or tab follows it.
    size_t prefix = 1;
    while (prefix < line.size() && !isBlank(line[prefix])) ++prefix;
    if (prefix < line.size() && names_.find(line.substr(1, prefix - 1)) != names_.end()) {
      return prefix;
    }
  }
  return line.size() >= 2 && line[1] == 'A' ? 2 : 0;
}

namespace {

// The fast way: the block and the byte after it lie in the bytes the input
// holds, so its end is found by one scan of its line feeds (no line read on
// its own, nothing copied). A block taken becomes a view; a block passed
// over is only measured, and the text (which may hold a block taken before)
// stays as it is. False when they do not lie there; nothing was consumed
// then.
template <bool kTake>
bool blockInBuffer(InputStream* input, size_t prefix, SpectrumText* text, int* next) {
  std::string_view held = input->available();
  if (held.size() <= prefix) return false;
  const std::string_view raw = held.substr(prefix);
  size_t length;
  if constexpr (kTake) {
    if (!text->viewBlock(raw, BlockOrigin::SpecFile, &length)) return false;
  } else {
    if (!text->measureBlock(raw, &length)) return false;
  }
  size_t consumed = prefix + length + 1;
  if (consumed >= held.size()) {
    if (kTake) text->clear();
    return false;
  }
  // advance() only moves the read position: a view stays valid.
  input->advance(consumed);
  *next = static_cast<unsigned char>(held[consumed]);
  return true;
}

}  // namespace

BlockResult readSpecFileBlock(InputStream* input, const SpectrumLineNames& names, bool take,
                              SpectrumText* text, int* next) {
  std::string_view line;
  if (!input->peekLine(&line)) {
    *next = -1;
    return BlockResult::NoBlock;
  }
  size_t prefix = names.blockPrefix(withoutFinalCr(line));
  if (prefix == 0) {
    *next = input->peekChar();
    return BlockResult::NoBlock;
  }
  if (take ? blockInBuffer<true>(input, prefix, text, next)
           : blockInBuffer<false>(input, prefix, text, next)) {
    return take ? BlockResult::BlockRead : BlockResult::BlockSkipped;
  }
  input->peekLine(&line);  // the same line again, after available()
  input->consumeLine();
  BlockResult result = BlockResult::BlockSkipped;
  if (take) {
    copyBlockLines(input, line.substr(prefix), BlockOrigin::SpecFile, text);
    result = BlockResult::BlockRead;
  } else {
    while (lineContinues(line) && input->readLine(&line)) {
    }
  }
  *next = input->peekChar();
  return result;
}
