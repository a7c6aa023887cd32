/*
 * Builds the name of a point's file, opens it, finds the first line led by "@A" and lets
 * copyBlockLines() gather the block from the rest of that line. One stream serves every call, and
 * the first read failure is remembered across calls.
 */
#include "spectra/separate_file.h"

#include "text/decimal.h"
#include "text/words.h"

void formatSpectrumFileName(std::string* name, std::string_view prefix, int scanNumber,
                            int pointNumber) {
  name->assign(prefix);
  name->push_back('_');
  // Prefix "run", scan 7 and point 12 give "run_007_012.mca".
  appendDecimal(name, scanNumber, 3);
  name->push_back('_');
  appendDecimal(name, pointNumber, 3);
  name->append(".mca");
}

bool SeparateFileSource::findBlockStart() {
  // Only whether a word is exactly "@A" matters: a longer word is passed
  // over without being held.
  std::string_view word;
  while (input_->readWordPrefix(&word, 3)) {
    if (word == "@A") return true;
    // The rest of the line goes too, so an "@A" further along it is not taken for a block start.
    input_->skipLine();
  }
  return false;
}

BlockResult SeparateFileSource::readBlock(std::string_view prefix, int scanNumber, int pointNumber,
                                          bool take, SpectrumText* text, BufferedWriter* messages) {
  formatSpectrumFileName(&name_, prefix, scanNumber, pointNumber);
  if (!input_) input_ = std::make_unique<InputStream>(kInitialCapacity);
  // A file that cannot be read (missing, a directory) holds no spectrum.
  if (input_->open(name_) != 0) return BlockResult::NoBlock;
  messages->append(" (");
  messages->append(name_);
  messages->append(')');
  BlockResult result = BlockResult::NoBlock;
  if (findBlockStart()) {
    result = BlockResult::BlockSkipped;
    if (take) {
      std::string_view rest;
      input_->readLine(&rest);
      copyBlockLines(input_.get(), rest, BlockOrigin::SeparateFile, text);
      result = BlockResult::BlockRead;
    }
  }
  // Tested even when no block was found, and before close(). A later failure does not replace the
  // first.
  if (input_->readFailed() && failedFile_.empty()) {
    failedFile_ = name_;
    failure_ = input_->readFailure();
  }
  input_->close();
  return result;
}
