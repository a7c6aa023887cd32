#include "output/file_headers.h"

#include <algorithm>
#include <utility>

#include "format/line_rules.h"

void FileHeaders::setFirst(std::string text) { first_ = std::move(text); }

bool FileHeaders::append(std::string* text, std::string_view line) {
  if (text->size() >= limit_) return false;
  const size_t take = std::min(line.size(), limit_ - text->size());
  text->append(line.substr(0, take));
  text->push_back('\n');
  return take == line.size();
}

void FileHeaders::startHeader(std::string_view line) {
  pending_.clear();
  if (!append(&pending_, line)) laterHeaderCut_ = true;
  pendingHasF_ = line[1] == 'F';
  run_.clear();
  runCut_ = false;
}

void FileHeaders::noteLineBetweenScans(std::string_view line) {
  if (startsFileHeader(line)) {
    if (line[1] == 'F' || !pendingHasF_) {
      startHeader(line);
      return;
    }
    // The "#E" line of the header that "#F" began.
    pendingHasF_ = false;
    if (!append(&pending_, line)) laterHeaderCut_ = true;
    return;
  }
  if (!pending_.empty()) {
    if (!append(&pending_, line)) laterHeaderCut_ = true;
    return;
  }
  if (line.empty()) {
    run_.clear();
    runCut_ = false;
    return;
  }
  if (!append(&run_, line)) runCut_ = true;
  if (startsMotorNameRow(line)) {
    pending_ = std::move(run_);
    run_.clear();
    laterHeaderCut_ = laterHeaderCut_ || runCut_;
    runCut_ = false;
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
  runCut_ = false;
  pendingHasF_ = false;
}
