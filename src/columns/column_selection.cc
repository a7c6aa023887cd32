#include "columns/column_selection.h"

// Placeholder until the column subsystem lands.
struct ColumnSelection::State {};

bool readMotorRow(std::string_view afterLetter, int* row, int* digits) {
  auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (afterLetter.empty() || !isDigit(afterLetter[0])) return false;
  *row = afterLetter[0] - '0';
  *digits = 1;
  if (afterLetter.size() > 1 && isDigit(afterLetter[1])) {
    *row = *row * 10 + (afterLetter[1] - '0');
    *digits = 2;
  }
  return true;
}

ColumnSelection::ColumnSelection(const ColumnSpec& spec) : spec_(spec) {}
ColumnSelection::~ColumnSelection() = default;
void ColumnSelection::parseMotorNames(int, std::string_view) {}
void ColumnSelection::parseMotorPositions(int, std::string_view) {}
void ColumnSelection::beginScan(std::string_view, BufferedWriter*) {}
Status ColumnSelection::rewriteLabelLine(std::string_view line, std::string* out) {
  out->append(line);
  return Status::ok();
}
Status ColumnSelection::projectDataLine(std::string_view line, int, int, std::string* out) {
  out->append(line);
  return Status::ok();
}
