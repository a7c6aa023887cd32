#include "columns/column_selection.h"

#include "columns/header_tables.h"
#include "columns/motor_guess.h"
#include "columns/projection.h"
#include "columns/resolution.h"

struct ColumnSelection::State {
  MotorNameTable motorNames;
  MotorPositionTable motorPositions;
  LabelList labels;
  ValueList values;
  MotorGuess guess;
  ProjectionPlan plan;
  std::vector<std::string_view> pieces;  // scratch of the projection
  // Set for every selected scan; the entries are resolved at the first line
  // that is written with them.
  bool needsResolving = true;
};

ColumnSelection::ColumnSelection(const ColumnSpec& spec)
    : spec_(spec), state_(std::make_unique<State>()) {}

ColumnSelection::~ColumnSelection() = default;

void ColumnSelection::parseMotorNames(int row, std::string_view names) {
  state_->motorNames.parse(row, names);
}

void ColumnSelection::parseMotorPositions(int row, std::string_view positions) {
  state_->motorPositions.parse(row, positions);
}

void ColumnSelection::beginScan(std::string_view command, BufferedWriter* messages) {
  if (spec_.guessRequested) {
    // The note follows the scan's progress entry on the same line.
    if (!state_->guess.guess(command)) messages->append(" <no rule for motor autoguess>");
  } else {
    state_->guess.clear();
  }
  state_->needsResolving = true;
}

void ColumnSelection::resolveIfNeeded() {
  State& s = *state_;
  if (!s.needsResolving) return;
  s.needsResolving = false;
  s.plan.entries.clear();
  s.plan.guessed.clear();
  for (const ColumnEntry& entry : spec_.entries) {
    if (entry.number != 0) {
      s.plan.entries.push_back(ColumnRef::column(entry.number));
      continue;
    }
    ColumnRef ref = resolveName(entry.name, s.labels, s.motorNames);
    // A label or motor whose name begins with a special name captures it.
    if (ref.kind == ColumnRef::Kind::Nothing) {
      if (entry.name == "#") ref = ColumnRef::of(ColumnRef::Kind::ScanNumber);
      if (entry.name == "@") ref = ColumnRef::of(ColumnRef::Kind::PointNumber);
      if (entry.name == "=" && s.guess.count() > 0) ref = ColumnRef::of(ColumnRef::Kind::Guess);
    }
    s.plan.entries.push_back(ref);
  }
  for (int g = 0; g < s.guess.count(); ++g) {
    s.plan.guessed.push_back(resolveLeadingPart(s.guess.name(g), s.labels, s.motorNames));
  }
  s.plan.flatten();
}

Status ColumnSelection::rewriteLabelLine(std::string_view line, std::string* out) {
  Status split = state_->labels.split(line);
  if (!split.isOk()) return split;
  // The titles follow "#L" and one separator; a bare "#L" gets a blank so
  // that the titles do not join the line's name.
  out->append(line.substr(0, 3));
  if (line.size() < 3) out->push_back(' ');
  resolveIfNeeded();
  writeLabelColumns(state_->plan, state_->labels, state_->motorNames, &state_->pieces, out);
  return Status::ok();
}

Status ColumnSelection::projectDataLine(std::string_view line, int scanNumber, int pointNumber,
                                        std::string* out) {
  Status split = state_->values.split(line);
  if (!split.isOk()) return split;
  resolveIfNeeded();
  writeDataColumns(state_->plan, state_->values, state_->motorPositions, scanNumber, pointNumber,
                   &state_->pieces, out);
  return Status::ok();
}
