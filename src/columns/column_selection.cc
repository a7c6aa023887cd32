#include "columns/column_selection.h"

#include "columns/resolution.h"

void ColumnSelection::parseMotorNames(int row, std::string_view names) {
  motorNames_.parse(row, names);
}

void ColumnSelection::parseMotorMnemonics(int row, std::string_view mnemonics) {
  motorMnemonics_.parse(row, mnemonics);
}

void ColumnSelection::parseMotorPositions(int row, std::string_view positions) {
  motorPositions_.parse(row, positions);
}

void ColumnSelection::beginScan(std::string_view command, BufferedWriter* messages) {
  if (spec_.guessRequested) {
    // The note follows the scan's progress entry on the same line.
    if (!guess_.guess(command)) messages->append(" <no rule for motor autoguess>");
  } else {
    guess_.clear();
  }
  needsResolving_ = true;
}

void ColumnSelection::resolveIfNeeded() {
  if (!needsResolving_) return;
  needsResolving_ = false;
  plan_.entries.clear();
  plan_.guessed.clear();
  for (const ColumnEntry& entry : spec_.entries) {
    if (entry.number != 0) {
      plan_.entries.push_back(ColumnRef::column(entry.number));
      continue;
    }
    ColumnRef ref = resolveName(entry.name, labels_, motorNames_);
    // A label or motor whose name begins with a special name captures it.
    if (ref.kind == ColumnRef::Kind::Nothing) {
      if (entry.name == "#") ref = ColumnRef::of(ColumnRef::Kind::ScanNumber);
      if (entry.name == "@") ref = ColumnRef::of(ColumnRef::Kind::PointNumber);
      if (entry.name == "=" && guess_.count() > 0) ref = ColumnRef::of(ColumnRef::Kind::Guess);
    }
    plan_.entries.push_back(ref);
  }
  for (int g = 0; g < guess_.count(); ++g) {
    plan_.guessed.push_back(
        resolveGuessedMotor(guess_.name(g), labels_, motorNames_, motorMnemonics_));
  }
  plan_.flatten();
}

Status ColumnSelection::rewriteLabelLine(std::string_view line, std::string* out) {
  Status split = labels_.split(line);
  if (!split.isOk()) return split;
  // The titles follow "#L" and one separator; a bare "#L" gets a blank so
  // that the titles do not join the line's name.
  out->append(line.substr(0, 3));
  if (line.size() < 3) out->push_back(' ');
  resolveIfNeeded();
  writeLabelColumns(plan_, labels_, motorNames_, &pieces_, out);
  return Status::ok();
}

Status ColumnSelection::projectDataLine(std::string_view line, int scanNumber, int pointNumber,
                                        std::string* out) {
  Status split = values_.split(line);
  if (!split.isOk()) return split;
  resolveIfNeeded();
  writeDataColumns(plan_, values_, motorPositions_, scanNumber, pointNumber, &pieces_, out);
  return Status::ok();
}
