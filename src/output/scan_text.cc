/*
 * Writes the opening of a selected scan and filters its comment lines. beginScanText() compares
 * header generations, so that a shared output does not repeat a later header before each scan.
 * writeCommentLine() writes a line whole, without its first word, or not at all.
 */
#include "output/scan_text.h"

#include <utility>

#include "text/chars.h"
#include "text/words.h"

namespace {

std::string capitals(std::string letters) {
  for (char& c : letters) c = upperAscii(c);
  return letters;
}

}  // namespace

// Members are initialised in the order of their declaration, so commentCharsUpper_ is ready when
// motorNamesGoWithPositions_ reads it.
ScanText::ScanText(const ScanTextOptions& options, const FileHeaders& headers)
    : options_(options),
      commentCharsUpper_(capitals(options.commentChars)),
      motorNamesGoWithPositions_(options.copyHeader && !letterIn(commentCharsUpper_, 'O')),
      headers_(headers) {}

void ScanText::beginScanText(std::string_view command, int scanNumber, bool sharedOutput,
                             BufferedWriter* out) {
  if (sharedOutput) {
    if (sharedOutputUsed_ && options_.blankBetweenScans) out->append('\n');
    sharedOutputUsed_ = true;
    if (headers_.generation() != sharedHeaderGeneration_) {
      out->append(headers_.current());
      sharedHeaderGeneration_ = headers_.generation();
    }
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
  char letter = line.size() < 2 ? '\0' : line[1];
  // With the letters "SDTPL", an "#O0" line under -H is tested as P and written whole; with "p" it
  // loses its first word.
  if (letter == 'O' && motorNamesGoWithPositions_) letter = 'P';
  if (writesWithoutName(letter)) {
    out->append(dropFirstWord(line));
  } else if (options_.commentChars.empty() || letterIn(options_.commentChars, letter)) {
    out->append(line);
  } else {
    return;
  }
  out->append('\n');
}
