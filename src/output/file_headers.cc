#include "output/file_headers.h"

#include <utility>

#include "format/line_rules.h"

namespace {

void appendLine(std::string* text, std::string_view line) {
  text->append(line);
  text->push_back('\n');
}

}  // namespace

void FileHeaders::setFirst(std::string text) {
  first_ = std::move(text);
  current_ = first_;
}

void FileHeaders::startHeader(std::string_view line) {
  pending_.clear();
  appendLine(&pending_, line);
  pendingHasF_ = line[1] == 'F';
  run_.clear();
}

void FileHeaders::noteLineBetweenScans(std::string_view line) {
  if (startsFileHeader(line)) {
    if (line[1] == 'F' || !pendingHasF_) {
      startHeader(line);
      return;
    }
    // The "#E" line of the header that "#F" began.
    pendingHasF_ = false;
    appendLine(&pending_, line);
    return;
  }
  if (!pending_.empty()) {
    appendLine(&pending_, line);
    return;
  }
  if (line.empty()) {
    run_.clear();
    return;
  }
  appendLine(&run_, line);
  if (startsMotorNameRow(line)) {
    pending_ = std::move(run_);
    run_.clear();
    pendingHasF_ = false;
  }
}

void FileHeaders::noteScanStart() {
  if (!pending_.empty()) {
    current_ = std::move(pending_);
    ++generation_;
  }
  pending_.clear();
  run_.clear();
  pendingHasF_ = false;
}
