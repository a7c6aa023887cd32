#pragma once

// What one -w entry stands for in the current scan, and the name matching
// that decides it. Names are compared without regard to the case of A..Z;
// labels and motor names are stored without whitespace, entry names likewise.

#include <string_view>

#include "columns/header_tables.h"

struct ColumnRef {
  enum class Kind {
    Nothing,      // writes nothing (a name that matched nothing)
    Column,       // column number `index`: > 0 from the first, < 0 from the last
    Label,        // label position `index` (1-based), also the value position
    Motor,        // motor (`index`, `cell`) of the MotorNameTable
    ScanNumber,   // "#"
    PointNumber,  // "@"
    Guess,        // "=": the motors guessed from the scan command
  };
  Kind kind = Kind::Nothing;
  int index = 0;
  int cell = 0;

  static ColumnRef column(int number) { return {Kind::Column, number, 0}; }
  static ColumnRef label(int position) { return {Kind::Label, position, 0}; }
  static ColumnRef motor(int row, int cell) { return {Kind::Motor, row, cell}; }
  static ColumnRef of(Kind kind) { return {kind, 0, 0}; }
  bool operator==(const ColumnRef&) const = default;
};

// Resolves the name of a named entry: an equal label (lowest position), else
// an equal motor name (lowest row, then cell), else a label that begins with
// the name, else a motor name that begins with it, else Nothing. The special
// names are not looked at here.
ColumnRef resolveName(std::string_view name, const LabelList& labels, const MotorNameTable& motors);

// Resolves a guessed motor name: the first label that begins with it, else the
// first motor name that begins with it, else Nothing (no equality pass).
ColumnRef resolveLeadingPart(std::string_view name, const LabelList& labels,
                             const MotorNameTable& motors);

// Resolves a mnemonic: the first motor (lowest row, then cell) that has a
// name and whose mnemonic equals `name` exactly, case included, resolved by
// its name as resolveName() resolves it (its label, else the motor itself
// for its "#P" position); Nothing when no mnemonic equals it.
//
// Equality, not case folding: SPEC mnemonics are case-sensitive identifiers
// (a scan command holds them exactly as SPEC knows them, and a user types
// them as SPEC's prompt does), so folding could only ever pick a motor other
// than the one meant; and no leading part either, since mnemonics such as
// "tth" and "tthR" begin one another.
ColumnRef resolveMnemonic(std::string_view name, const LabelList& labels,
                          const MotorNameTable& motors, const MotorMnemonicTable& mnemonics);

// Resolves a motor name guessed from a scan command: as resolveLeadingPart(),
// and when that finds nothing, as resolveMnemonic().
ColumnRef resolveGuessedMotor(std::string_view name, const LabelList& labels,
                              const MotorNameTable& motors, const MotorMnemonicTable& mnemonics);
