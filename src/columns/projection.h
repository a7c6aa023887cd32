#pragma once

// The walk over the resolved entries that writes the label line and the data
// lines of the selected columns.
//
// Separator rule: exactly one separator stands between two written items,
// none before the first and none after the last, so that a line ends with
// its last written field. An entry that writes nothing (a name that matched
// nothing) and an entry that lies beyond the end of the line (a column
// number, or a label position, past the line's last field) leave no trace.
// An empty label is written: it is a field, an empty one.

#include <string>
#include <string_view>
#include <vector>

#include "columns/header_tables.h"
#include "columns/resolution.h"

// The entries of the ColumnSpec as resolved for the current scan, in option
// order, and the guessed motors that each "=" entry (Kind::Guess) stands for.
struct ProjectionPlan {
  std::vector<ColumnRef> entries;
  std::vector<ColumnRef> guessed;
  // The items to walk: the entries with each "=" replaced by the guessed
  // motors it stands for. Filled by flatten().
  std::vector<ColumnRef> items;

  void flatten();
};

// The text written for a motor without a known position (here and by
// DataLinePlan).
inline constexpr std::string_view kUnknownPosition = "-1e38";

// Position (1..count) that a Column or Label reference takes in a line of
// `count` fields; 0 when the line has no such field (the reference then
// leaves no trace) or for the other kinds.
int fieldPosition(const ColumnRef& ref, int count);

// How titles are written. AsWritten: as the file writes them, inner blanks
// kept ("Two Theta"), so that an "#L" line, split at two blanks as spec
// readers split it, reads back into the file's labels. WithoutBlanks
// ("TwoTheta"): for a title row without its "#L" (-c l), which gnuplot's
// columnheader and numpy.genfromtxt(names=True) split at any whitespace.
enum class TitleForm { AsWritten, WithoutBlanks };

// Appends the titles of the selected columns, two blanks apart, in the given
// form. `pieces` is scratch space, reused from call to call.
void writeLabelColumns(const ProjectionPlan& plan, const LabelList& labels,
                       const MotorNameTable& motors, TitleForm form,
                       std::vector<std::string_view>* pieces, std::string* out);

// Appends the values of the selected columns of the split data line, one tab
// apart. Motors without a known position give kUnknownPosition. The plain
// version of DataLinePlan (data_line_plan.h), which writes the data lines.
void writeDataColumns(const ProjectionPlan& plan, const ValueList& values,
                      const MotorPositionTable& positions, int scanNumber, int pointNumber,
                      std::vector<std::string_view>* pieces, std::string* out);
