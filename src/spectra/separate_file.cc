#include "spectra/separate_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "text/decimal.h"

void formatSpectrumFileName(std::string* name, std::string_view prefix, int scanNumber,
                            int pointNumber) {
  name->assign(prefix);
  name->push_back('_');
  appendDecimal(name, scanNumber, 3);
  name->push_back('_');
  appendDecimal(name, pointNumber, 3);
  name->append(".mca");
}

bool SeparateFileSource::open() {
  int fd = ::open(name_.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  if (!input_) input_ = std::make_unique<InputStream>(kInitialCapacity);
  input_->attach(fd);
  fd_ = fd;
  return true;
}

bool SeparateFileSource::findBlockStart() {
  // Only whether a word is exactly "@A" matters: a longer word is passed
  // over without being held.
  std::string_view word;
  while (input_->readWordPrefix(&word, 3)) {
    if (word == "@A") return true;
    input_->skipLine();
  }
  return false;
}

BlockResult SeparateFileSource::readBlock(std::string_view prefix, int scanNumber,
                                          int pointNumber, bool take, std::string* text,
                                          BufferedWriter* messages) {
  formatSpectrumFileName(&name_, prefix, scanNumber, pointNumber);
  if (!open()) return BlockResult::NoBlock;
  messages->append(" (");
  messages->append(name_);
  messages->append(')');
  BlockResult result = BlockResult::NoBlock;
  if (findBlockStart()) {
    result = BlockResult::BlockSkipped;
    if (take) {
      std::string_view rest;
      input_->readLine(&rest);
      assembleBlock(input_.get(), withoutFinalCr(rest), BlockOrigin::SeparateFile, text);
      result = BlockResult::BlockRead;
    }
  }
  input_->close();
  ::close(fd_);
  fd_ = -1;
  return result;
}
