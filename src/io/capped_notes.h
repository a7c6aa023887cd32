#pragma once

// CappedNotes: the count of one kind of note on the error stream, of which
// a run writes the first kMaxShown and counts the others, to end the run
// with one line that says how many were held back.

#include <string_view>

#include "io/buffered_writer.h"

class CappedNotes {
 public:
  static constexpr int kMaxShown = 10;

  // True when the next note is written; false once kMaxShown were, and the
  // note is counted instead.
  bool take() {
    if (shown_ == kMaxShown) {
      ++hidden_;
      return false;
    }
    ++shown_;
    return true;
  }

  // Whether a note was written. The notes go on one line of the error
  // stream, which they leave open for the run's closing message.
  bool anyShown() const { return shown_ > 0; }

  // When notes were held back, appends a line end, "(" and their count,
  // then `one` (for a count of 1) or `many`, then "; not shown)":
  //   "\n(3 more rows had more data values than titles; not shown)".
  void writeHidden(std::string_view one, std::string_view many, BufferedWriter* out) const {
    if (hidden_ == 0) return;
    out->append("\n(");
    out->appendInt(hidden_);
    out->append(hidden_ == 1 ? one : many);
    out->append("; not shown)");
  }

 private:
  int shown_ = 0;
  int hidden_ = 0;
};
