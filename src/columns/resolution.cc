#include "columns/resolution.h"

#include "text/chars.h"

namespace {

// True when `text` begins with `name` (or equals it, with `whole`), case of
// A..Z ignored.
bool matches(std::string_view text, std::string_view name, bool whole) {
  if (text.size() < name.size() || (whole && text.size() != name.size())) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (lowerAscii(text[i]) != lowerAscii(name[i])) return false;
  }
  return true;
}

bool findLabel(std::string_view name, const LabelList& labels, bool whole, ColumnRef* ref) {
  for (int p = 1; p <= labels.count(); ++p) {
    if (matches(labels.label(p), name, whole)) {
      *ref = ColumnRef::label(p);
      return true;
    }
  }
  return false;
}

bool findMotor(std::string_view name, const MotorNameTable& motors, bool whole, ColumnRef* ref) {
  for (int row = 0; row < motors.rowsUsed(); ++row) {
    for (int cell = 0; cell < motors.cellCount(row); ++cell) {
      std::string_view motor = motors.name(row, cell);
      // An empty cell holds no motor.
      if (!motor.empty() && matches(motor, name, whole)) {
        *ref = ColumnRef::motor(row, cell);
        return true;
      }
    }
  }
  return false;
}

}  // namespace

ColumnRef resolveName(std::string_view name, const LabelList& labels, const MotorNameTable& motors) {
  ColumnRef ref;
  if (!findLabel(name, labels, true, &ref) && !findMotor(name, motors, true, &ref) &&
      !findLabel(name, labels, false, &ref)) {
    findMotor(name, motors, false, &ref);
  }
  return ref;
}

ColumnRef resolveLeadingPart(std::string_view name, const LabelList& labels,
                             const MotorNameTable& motors) {
  ColumnRef ref;
  if (findLabel(name, labels, false, &ref)) return ref;
  findMotor(name, motors, false, &ref);
  return ref;
}

ColumnRef resolveGuessedMotor(std::string_view name, const LabelList& labels,
                              const MotorNameTable& motors,
                              const MotorMnemonicTable& mnemonics) {
  ColumnRef ref = resolveLeadingPart(name, labels, motors);
  if (ref.kind != ColumnRef::Kind::Nothing) return ref;
  for (int row = 0; row < mnemonics.rowsUsed(); ++row) {
    for (int cell = 0; cell < mnemonics.cellCount(row); ++cell) {
      std::string_view motor = motors.name(row, cell);
      if (!motor.empty() && mnemonics.mnemonic(row, cell) == name) {
        return resolveName(motor, labels, motors);
      }
    }
  }
  return ref;
}
