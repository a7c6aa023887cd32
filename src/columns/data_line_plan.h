#pragma once

// DataLinePlan: the selected columns of a data line compiled into a flat list
// of writes, the fast twin of writeDataColumns() (projection.h), which the
// tests compare it with.
//
// Why it is fast: everything that does not depend on the line's own values
// is decided once, when the plan is compiled for a scan's entries and a
// value count: which entries lie past the line (and leave no trace), where
// the separators go, the value position of each column number counted from
// the last, and the fixed texts (motor positions, the scan number), copied
// into the plan. A data line then costs one ValueList::value() per selected
// value and one copy of each written byte, straight into the caller's buffer.
//
// A compiled plan depends on the ProjectionPlan and the MotorPositionTable it
// was compiled with: compile again after either changes, and before a line
// whose value count or scan number differs from the ones compiled for
// (compiledFor()).

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "columns/header_tables.h"
#include "columns/projection.h"
#include "io/buffered_writer.h"

class DataLinePlan {
 public:
  // Compiles the items of `plan` for lines of `count` values in scan
  // `scanNumber`; motors take their positions from `positions`.
  void compile(const ProjectionPlan& plan, const MotorPositionTable& positions, int count,
               int scanNumber);

  // True when the plan was compiled for `count` values and `scanNumber`.
  bool compiledFor(int count, int scanNumber) const {
    return compiled_ && count == count_ && scanNumber == scanNumber_;
  }
  // Forgets the compilation (what it was compiled from changed).
  void invalidate() { compiled_ = false; }

  // Bytes that write() may touch for a line of `lineSize` bytes: at least
  // the length of the written text, plus room for copies in whole 16-byte
  // moves.
  size_t bound(size_t lineSize) const { return maxRepeat_ * lineSize + fixedBytes_ + kCopySlack; }

  // Writes the selected columns of the split line `values` (without a line
  // end) at `to` and returns the end of the text. REQUIRES: `to` has room
  // for bound() bytes; the plan is compiled for `values`.
  char* write(const ValueList& values, int pointNumber, char* to);

  // The same, appended to *out piece by piece: for lines whose bound() is
  // beyond the caller's buffer, and for callers that want a string.
  void append(const ValueList& values, int pointNumber, std::string* out) const;

  // The line and a line end written to *out: made in the writer's buffer
  // when bound() fits there, else appended to a string of the plan's first.
  void writeLine(const ValueList& values, int pointNumber, BufferedWriter* out);

 private:
  static constexpr size_t kCopySlack = 16;
  static constexpr size_t kMaxNumberDigits = 11;  // an int, sign included

  // One step of a line: a chunk of fixed text (separators, motor positions,
  // the scan number), then a value or the point number. lastChunk_ ends the
  // line.
  struct Step {
    // A chunk of up to 8 bytes is kept here too, so that most steps need no
    // look into fixedText_.
    char inlineChunk[8];
    size_t chunkStart;  // in fixedText_
    size_t chunkLength;
    int position;  // > 0: a value position; 0: the point number; -1: lastChunk_
  };

  // Makes pointDigits_ the text of `pointNumber`: notePointNumber() steps
  // the last digit where it can, setPointNumber() does the rest.
  void notePointNumber(int pointNumber);
  void setPointNumber(int pointNumber);
  char* writeSteps(const ValueList& values, int pointNumber, char* to);
  // The step whose chunk runs from chunkStart to the end of fixedText_.
  Step chunkStep(size_t chunkStart, int position) const;

  std::vector<Step> steps_;
  Step lastChunk_ = {{}, 0, 0, -1};
  // The chunks one after another, and kCopySlack bytes after them.
  std::string fixedText_;
  size_t fixedBytes_ = 0;          // separators, fixed texts and point numbers at most
  size_t maxRepeat_ = 0;           // the most steps that take the same value
  std::vector<unsigned> repeats_;  // scratch of compile(), per value position
  std::string longLine_;           // a line beyond the writer's buffer
  // The text of the last point number written, and kCopySlack bytes after
  // it: the next number is mostly one more, made by a step of the digits.
  char pointDigits_[kMaxNumberDigits + kCopySlack] = {};
  unsigned pointLength_ = 0;
  int pointNumber_ = 0;
  bool hasPointNumber_ = false;  // a step takes the point number
  int count_ = 0;
  int scanNumber_ = 0;
  bool compiled_ = false;
};
