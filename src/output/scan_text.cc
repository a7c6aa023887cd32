#include "output/scan_text.h"

#include "text/chars.h"
#include "text/words.h"

namespace {

// The test of the comment filter for the letter after "#": a line that ends
// there (or holds a NUL byte there) passes any non-empty letter set.
bool letterIn(std::string_view letters, std::string_view line) {
  if (line.size() < 2 || line[1] == '\0') return true;
  return letters.find(line[1]) != std::string_view::npos;
}

std::string capitals(std::string letters) {
  for (char& c : letters) c = upperAscii(c);
  return letters;
}

}  // namespace

ScanText::ScanText(const ScanTextOptions& options)
    : options_(options), commentCharsUpper_(capitals(options.commentChars)) {}

void ScanText::collectHeaderText(InputStream* input,
                                 const std::function<void(std::string_view)>& onLine) {
  headerText_.clear();
  std::string_view line;
  while (input->peekLine(&line)) {
    if (line.substr(0, 3) == "#S ") return;
    line = withoutFinalCr(line);
    onLine(line);
    headerText_.append(line);
    headerText_.push_back('\n');
    input->consumeLine();
  }
}

void ScanText::beginScanText(std::string_view command, int scanNumber, bool sharedOutput,
                             BufferedWriter* out) {
  if (sharedOutput) {
    if (sharedOutputUsed_ && options_.blankBetweenScans) out->append('\n');
    sharedOutputUsed_ = true;
  }
  if (options_.writesScanLine()) {
    out->append("#S ");
    out->appendInt(scanNumber);
    out->append(' ');
    out->append(command);
    out->append('\n');
  }
  pointNumber_ = 0;
}

void ScanText::writeCommentLine(std::string_view line, BufferedWriter* out) const {
  if (!options_.writeComments) return;
  if (options_.commentChars.empty() || letterIn(options_.commentChars, line)) {
    out->append(line);
  } else if (letterIn(commentCharsUpper_, line)) {
    out->append(dropFirstWord(line));
  } else {
    return;
  }
  out->append('\n');
}
