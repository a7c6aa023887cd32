#pragma once

// ColumnSelection: the run state of column selection. It keeps the tables
// read from the file (motor names of "#O" rows, mnemonics of "#o" rows, motor
// positions of "#P" rows, the labels of the last "#L" line), resolves the
// named entries of the ColumnSpec once per selected scan, guesses the motors a
// scan moved (for "="), and writes the label line and the data lines of the
// selected columns.
//
// The driver hands it lines in file order; views passed in are only read
// during the call.

#include <string>
#include <string_view>
#include <vector>

#include "columns/column_spec.h"
#include "columns/header_tables.h"
#include "columns/motor_guess.h"
#include "columns/projection.h"
#include "io/output_file.h"
#include "io/status.h"

class ColumnSelection {
 public:
  // `spec` must outlive this object.
  explicit ColumnSelection(const ColumnSpec& spec) : spec_(spec) {}
  ColumnSelection(const ColumnSelection&) = delete;
  ColumnSelection& operator=(const ColumnSelection&) = delete;

  // Replaces motor-name row `row` (0..99) by the names in `names`, which are
  // separated by two or more whitespace bytes.
  void parseMotorNames(int row, std::string_view names);
  // Replaces mnemonic row `row` (0..99) by the whitespace-separated
  // `mnemonics` (an "#o" line after its row number).
  void parseMotorMnemonics(int row, std::string_view mnemonics);
  // Replaces motor-position row `row` by the whitespace-separated `positions`.
  void parseMotorPositions(int row, std::string_view positions);

  // Start of a selected scan, right after its "#S" line was handled:
  // guesses the moving motors from `command` (the rest of the "#S" line
  // after the number, without a final CR) when the spec asks for "=", writing
  // the no-rule note to `messages`; then marks the entries for resolution.
  void beginScan(std::string_view command, BufferedWriter* messages);

  // Appends to *out the "#L" line of the selected columns made from the
  // label line `line` (its first three bytes, then the labels). Fails when
  // the line holds too many labels. REQUIRES: the spec is active.
  Status rewriteLabelLine(std::string_view line, std::string* out);

  // Appends to *out the selected columns of the data line `line`, separated
  // by tabs. `scanNumber` and `pointNumber` are written for "#" and "@".
  // Fails when the line holds too many values. REQUIRES: the spec is active.
  Status projectDataLine(std::string_view line, int scanNumber, int pointNumber,
                         std::string* out);

 private:
  // Resolves the entries against the current labels and motor names, once
  // per selected scan.
  void resolveIfNeeded();

  const ColumnSpec& spec_;
  MotorNameTable motorNames_;
  MotorMnemonicTable motorMnemonics_;
  MotorPositionTable motorPositions_;
  LabelList labels_;
  ValueList values_;
  MotorGuess guess_;
  ProjectionPlan plan_;
  std::vector<std::string_view> pieces_;  // scratch of the projection
  // Set for every selected scan; the entries are resolved at the first line
  // that is written with them.
  bool needsResolving_ = true;
};
