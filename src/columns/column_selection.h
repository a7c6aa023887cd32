#pragma once

// ColumnSelection: the run state of column selection. It keeps the tables
// read from the file (motor names of "#O" rows, mnemonics of "#o" rows, motor
// positions of "#P" rows, the labels of the last "#L" line), resolves the
// named entries of the ColumnSpec once per selected scan, guesses the motors a
// scan moved (for "="), and writes the label line and the data lines of the
// selected columns.
//
// Notes on the error stream. Each one follows the scan's progress entry on
// the same line, without a line end of its own, and names its scan, so that
// it also reads alone under -v:
//   " <no rule for motor autoguess in scan 6>"        no guessing rule fits
//   " <no column \"det\" in scan 20>"                 a named entry, as written
//   " <no column for guessed motor \"y\" in scan 1>"  a guessed motor
// The two no-column notes are written once per entry (or guessed motor) and
// scan, when the scan's entries are resolved, and only the first
// kMaxNotesShown of a run; finishRun() counts the others. The no-rule note
// is capped alike, on a count of its own. The special names "#", "@" and
// "=" never get a no-column note.
//
// A named entry resolves to an equal label, else an equal "#O" motor name,
// else a label or motor name that begins with it (resolveName()), else the
// motor whose "#o" mnemonic is the entry as typed (resolveMnemonic()). The
// entries are resolved at the first label line or line projected as data
// after beginScan(), so a scan's own "#L" line, wherever it stands before
// its first data line, decides them.
//
// The driver hands it lines in file order; views passed in are only read
// during the call.

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "columns/column_spec.h"
#include "columns/data_line_plan.h"
#include "columns/header_tables.h"
#include "columns/motor_guess.h"
#include "columns/projection.h"
#include "io/buffered_writer.h"
#include "io/capped_notes.h"

class ColumnSelection {
 public:
  // No-column notes written in one run; later ones are only counted.
  static constexpr int kMaxNotesShown = CappedNotes::kMaxShown;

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

  // Start of a selected scan, right after its "#S" line was handled.
  // `scanNumber` is the number on that line, `command` the rest of the line
  // after the number, without a final CR. Guesses the moving motors from
  // `command` when the spec asks for "=", writing the no-rule note to
  // `messages`; then marks the entries for resolution. The scan's no-column
  // notes go to `messages` too, when its entries are resolved: it must stay
  // valid until the next beginScan() or finishRun().
  void beginScan(int scanNumber, std::string_view command, BufferedWriter* messages);

  // End of a complete run: when notes were left out, writes their counts,
  // each on a line of its own ("name" and "scan" for one),
  //   "\n(12 more -w names matched no column; not shown)"
  //   "\n(30 more scans had no rule for motor autoguess; not shown)"
  // and then, when `lineEndFollows` is false (under -v nothing else ends the
  // line), a line end after the last note or the count.
  void finishRun(bool lineEndFollows, BufferedWriter* messages);

  // A note was written since the last line end (finishRun() may end it).
  bool lineOpen() const { return lineOpen_; }

  // Appends to *out the "#L" line of the selected columns made from the
  // label line `line` (its first three bytes, then the titles, two blanks
  // apart, in the form `form`, see projection.h). Fails when the line holds too many
  // labels. REQUIRES: the spec is active, and beginScan() was called (the
  // notes go to its `messages`).
  Status rewriteLabelLine(std::string_view line, TitleForm form, std::string* out);

  // Appends to *out the selected columns of the data line `line`, separated
  // by tabs. `scanNumber` and `pointNumber` are written for "#" and "@".
  // Fails when the line holds too many values. REQUIRES: as for
  // rewriteLabelLine().
  Status projectDataLine(std::string_view line, int scanNumber, int pointNumber, std::string* out);
  // The same, written to *out with a line end after it: straight into the
  // writer's buffer when the line fits there.
  Status writeDataLine(std::string_view line, int scanNumber, int pointNumber, BufferedWriter* out);

 private:
  // Resolves the entries against the current labels and motor names, once
  // per selected scan, and writes the scan's no-column notes.
  void resolveIfNeeded();
  // Writes (or, past kMaxNotesShown, counts) one no-column note: `what` is
  // "" for a named entry, "for guessed motor " for a guessed one.
  void noteNoColumn(std::string_view what, std::string_view name);
  // Writes (or, past kMaxNotesShown, counts) the current scan's no-rule note.
  void noteNoRule();
  // Splits the data line, resolves the entries if needed, and compiles the
  // data plan for the line when it is not compiled for it. False when the
  // line holds too many values.
  bool prepareDataLine(std::string_view line, int scanNumber);

  const ColumnSpec& spec_;
  MotorNameTable motorNames_;
  MotorMnemonicTable motorMnemonics_;
  MotorPositionTable motorPositions_;
  LabelList labels_;
  ValueList values_;
  MotorGuess guess_;
  ProjectionPlan plan_;
  DataLinePlan dataPlan_;                 // plan_ compiled for data lines
  std::vector<std::string_view> pieces_;  // scratch of the label line
  // Set for every selected scan; the entries are resolved at the first line
  // that is written with them.
  bool needsResolving_ = true;
  int scanNumber_ = 0;                  // of the current scan, for the notes
  BufferedWriter* messages_ = nullptr;  // the current scan's notes go here
  CappedNotes noColumnNotes_;
  CappedNotes noRuleNotes_;
  bool lineOpen_ = false;  // a note was written without a line end
};
