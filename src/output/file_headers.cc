#include "output/file_headers.h"

#include <utility>

#include "text/chars.h"

namespace {

bool startsWith(std::string_view line, std::string_view prefix) {
  return line.substr(0, prefix.size()) == prefix;
}

// "#O" followed by a row number: motor names.
bool isMotorNameRow(std::string_view line) {
  return line.size() > 2 && line[0] == '#' && line[1] == 'O' && isDigit(line[2]);
}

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
  found_ = true;
  pendingHasF_ = line[1] == 'F';
  run_.clear();
}

void FileHeaders::noteLineBetweenScans(std::string_view line) {
  if (startsWith(line, "#F")) {
    startHeader(line);
    return;
  }
  if (startsWith(line, "#E")) {
    if (found_ && pendingHasF_) {
      pendingHasF_ = false;
      appendLine(&pending_, line);
    } else {
      startHeader(line);
    }
    return;
  }
  if (found_) {
    appendLine(&pending_, line);
    return;
  }
  if (line.empty()) {
    run_.clear();
    return;
  }
  appendLine(&run_, line);
  if (isMotorNameRow(line)) {
    pending_ = std::move(run_);
    run_.clear();
    found_ = true;
    pendingHasF_ = false;
  }
}

void FileHeaders::noteScanStart() {
  if (found_) {
    current_ = std::move(pending_);
    ++generation_;
  }
  pending_.clear();
  run_.clear();
  found_ = false;
  pendingHasF_ = false;
}
