#include "columns/column_selection.h"

#include "columns/resolution.h"
#include "text/stretches.h"

void ColumnSelection::parseMotorNames(int row, std::string_view names) {
  motorNames_.parse(row, names);
}

void ColumnSelection::parseMotorMnemonics(int row, std::string_view mnemonics) {
  motorMnemonics_.parse(row, mnemonics);
}

void ColumnSelection::parseMotorPositions(int row, std::string_view positions) {
  motorPositions_.parse(row, positions);
  // The data plan holds views of the old positions.
  dataPlan_.invalidate();
}

void ColumnSelection::beginScan(int scanNumber, std::string_view command,
                                BufferedWriter* messages) {
  scanNumber_ = scanNumber;
  messages_ = messages;
  if (spec_.guessRequested) {
    if (!guess_.guess(command)) noteNoRule();
  } else {
    guess_.clear();
  }
  needsResolving_ = true;
}

void ColumnSelection::noteNoRule() {
  if (!noRuleNotes_.take()) return;
  messages_->append(" <no rule for motor autoguess in scan ");
  messages_->appendInt(scanNumber_);
  messages_->append('>');
  lineOpen_ = true;
}

void ColumnSelection::noteNoColumn(std::string_view what, std::string_view name) {
  if (!noColumnNotes_.take()) return;
  messages_->append(" <no column ");
  messages_->append(what);
  messages_->append('"');
  messages_->append(name);
  messages_->append("\" in scan ");
  messages_->appendInt(scanNumber_);
  messages_->append('>');
  lineOpen_ = true;
}

void ColumnSelection::finishRun(bool lineEndFollows, BufferedWriter* messages) {
  noColumnNotes_.writeHidden(" more -w name matched no column", " more -w names matched no column",
                             messages);
  noRuleNotes_.writeHidden(" more scan had no rule for motor autoguess",
                           " more scans had no rule for motor autoguess", messages);
  if (lineOpen_ && !lineEndFollows) messages->append('\n');
  lineOpen_ = false;
}

void ColumnSelection::resolveIfNeeded() {
  if (!needsResolving_) return;
  needsResolving_ = false;
  plan_.entries.clear();
  plan_.guessed.clear();
  bool guessUsed = false;
  for (const ColumnEntry& entry : spec_.entries) {
    if (entry.number != 0) {
      plan_.entries.push_back(ColumnRef::column(entry.number));
      continue;
    }
    ColumnRef ref = resolveName(entry.name, labels_, motorNames_);
    // A label or motor whose name begins with a special name captures it.
    const bool special = entry.name == "#" || entry.name == "@" || entry.name == "=";
    if (ref.kind == ColumnRef::Kind::Nothing && !special) {
      // A mnemonic as SPEC's prompt knows it ("tth" for "Two Theta"), found
      // as "=" finds the motors of a scan command: as typed, case kept.
      ref = resolveMnemonic(trimSpace(entry.text), labels_, motorNames_, motorMnemonics_);
    }
    if (ref.kind == ColumnRef::Kind::Nothing) {
      if (entry.name == "#") {
        ref = ColumnRef::of(ColumnRef::Kind::ScanNumber);
      } else if (entry.name == "@") {
        ref = ColumnRef::of(ColumnRef::Kind::PointNumber);
      } else if (entry.name == "=") {
        // Without guessed motors "=" writes nothing and gets no note of its
        // own: a command that no rule fits got the no-rule note.
        if (guess_.count() > 0) ref = ColumnRef::of(ColumnRef::Kind::Guess);
        guessUsed = true;
      } else {
        noteNoColumn("", entry.text);
      }
    }
    plan_.entries.push_back(ref);
  }
  for (int g = 0; g < guess_.count(); ++g) {
    ColumnRef ref = resolveGuessedMotor(guess_.name(g), labels_, motorNames_, motorMnemonics_);
    // Noted once per scan even when "=" stands more than once in the spec,
    // and not when a label beginning with "=" took the entry.
    if (ref.kind == ColumnRef::Kind::Nothing && guessUsed) {
      noteNoColumn("for guessed motor ", guess_.name(g));
    }
    plan_.guessed.push_back(ref);
  }
  plan_.flatten();
  dataPlan_.invalidate();
}

Status ColumnSelection::rewriteLabelLine(std::string_view line, TitleForm form, std::string* out) {
  Status split = labels_.split(line);
  if (!split.isOk()) return split;
  // The titles follow "#L" and one separator; a bare "#L" gets a blank so
  // that the titles do not join the line's name.
  out->append(line.substr(0, 3));
  if (line.size() < 3) out->push_back(' ');
  resolveIfNeeded();
  writeLabelColumns(plan_, labels_, motorNames_, form, &pieces_, out);
  return Status::ok();
}

bool ColumnSelection::prepareDataLine(std::string_view line, int scanNumber) {
  if (!values_.split(line)) return false;
  resolveIfNeeded();
  if (!dataPlan_.compiledFor(values_.count(), scanNumber)) {
    dataPlan_.compile(plan_, motorPositions_, values_.count(), scanNumber);
  }
  return true;
}

Status ColumnSelection::projectDataLine(std::string_view line, int scanNumber, int pointNumber,
                                        std::string* out) {
  if (!prepareDataLine(line, scanNumber)) return tooManyFieldsError();
  dataPlan_.append(values_, pointNumber, out);
  return Status::ok();
}

Status ColumnSelection::writeDataLine(std::string_view line, int scanNumber, int pointNumber,
                                      BufferedWriter* out) {
  if (!prepareDataLine(line, scanNumber)) return tooManyFieldsError();
  dataPlan_.writeLine(values_, pointNumber, out);
  return Status::ok();
}
