/*
 * Turns a plan's flattened items into one output line, for titles or for values. LabelLine and
 * DataLine share one shape, a kSeparator and a lookup() that maps a reference to a Piece, so the
 * Walk template serves both. Walk first collects string views in the caller's scratch vector and
 * copies bytes only at the end, so the texts behind those views must stay put until appendTo()
 * returns. ProjectionPlan::flatten() has to run before either write function, since the walk reads
 * only `items`.
 */
#include "columns/projection.h"

#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace {

// What one reference gives in one line.
struct Piece {
  // Walk::item() drops Skip and Nothing alike. Text with an empty view still counts as an item and
  // gets its separator, which keeps later columns in place.
  enum class Kind { Skip, Nothing, Text };
  Kind kind = Kind::Nothing;
  std::string_view text;
};

Piece skip() { return {Piece::Kind::Skip, {}}; }
Piece nothing() { return {Piece::Kind::Nothing, {}}; }
Piece text(std::string_view t) { return {Piece::Kind::Text, t}; }

// Position (1..count) of column number `n` (> 0 from the first, < 0 from the
// last) in a line of `count` fields; 0 when the line has no such column.
int columnPosition(int n, int count) {
  // Widened first because negating the smallest int would overflow in 32 bits.
  int64_t wide = n;
  if (n == 0 || wide > count || -wide > count) return 0;
  // With 5 fields, -1 gives 5 and -5 gives 1; 6 and -6 were turned away above.
  return n > 0 ? n : count + n + 1;
}

// Decimal text of a number in a small buffer of its own.
class DecimalText {
 public:
  explicit DecimalText(int value) {
    length_ =
        static_cast<size_t>(std::to_chars(digits_, digits_ + sizeof digits_, value).ptr - digits_);
  }
  // The view points into this object's own buffer, so it is valid only while this very object
  // lives; a copy has a different buffer.
  std::string_view view() const { return std::string_view(digits_, length_); }

 private:
  char digits_[16];
  size_t length_;
};

struct LabelLine {
  const LabelList& labels;
  const MotorNameTable& motors;
  TitleForm form;
  static constexpr std::string_view kSeparator = "  ";

  Piece field(int position) const {
    if (position == 0) return skip();
    return text(form == TitleForm::AsWritten ? labels.displayLabel(position)
                                             : labels.label(position));
  }
  Piece lookup(const ColumnRef& ref) const {
    switch (ref.kind) {
      case ColumnRef::Kind::Column:
      case ColumnRef::Kind::Label: return field(fieldPosition(ref, labels.count()));
      case ColumnRef::Kind::Motor:
        return text(form == TitleForm::AsWritten ? motors.displayName(ref.index, ref.cell)
                                                 : motors.name(ref.index, ref.cell));
      case ColumnRef::Kind::ScanNumber: return text("ScanNb");
      case ColumnRef::Kind::PointNumber: return text("PointNb");
      // A Guess entry that was not replaced by flatten() ends here and writes nothing.
      default: return nothing();
    }
  }
};

struct DataLine {
  const ValueList& values;
  const MotorPositionTable& positions;
  DecimalText scanNumber;
  DecimalText pointNumber;
  static constexpr std::string_view kSeparator = "\t";

  Piece field(int position) const { return position == 0 ? skip() : text(values.value(position)); }
  Piece lookup(const ColumnRef& ref) const {
    switch (ref.kind) {
      case ColumnRef::Kind::Column:
      case ColumnRef::Kind::Label: return field(fieldPosition(ref, values.count()));
      case ColumnRef::Kind::Motor: {
        std::string_view position = positions.position(ref.index, ref.cell);
        // An empty text stands for a cell the position table does not have, so a number is written
        // in its place and the column count holds.
        return text(position.empty() ? kUnknownPosition : position);
      }
      case ColumnRef::Kind::ScanNumber: return text(scanNumber.view());
      case ColumnRef::Kind::PointNumber: return text(pointNumber.view());
      default: return nothing();
    }
  }
};

// Copies `n` bytes; most pieces are a few bytes long, where a call of
// memcpy costs more than the copy.
inline void copySmall(char* to, const char* from, size_t n) {
  // Two fixed-size copies that may overlap cover every length in the range: for 11 bytes, the head
  // takes bytes 0 to 7 and the tail 3 to 10. The 4 to 7 byte case works the same way.
  if (n >= 8 && n <= 16) {
    uint64_t head, tail;
    std::memcpy(&head, from, 8);
    std::memcpy(&tail, from + n - 8, 8);
    std::memcpy(to, &head, 8);
    std::memcpy(to + n - 8, &tail, 8);
  } else if (n >= 4 && n < 8) {
    uint32_t head, tail;
    std::memcpy(&head, from, 4);
    std::memcpy(&tail, from + n - 4, 4);
    std::memcpy(to, &head, 4);
    std::memcpy(to + n - 4, &tail, 4);
  } else if (n < 4) {
    for (size_t i = 0; i < n; ++i) to[i] = from[i];
  } else {
    std::memcpy(to, from, n);
  }
}

// Collects the pieces of one line (items and separators) as views, then
// appends them with one resize and plain copies.
template <class Line>
class Walk {
 public:
  Walk(const Line& line, std::vector<std::string_view>* pieces) : line_(line), pieces_(*pieces) {
    pieces_.clear();
  }

  void appendTo(std::string* out) const {
    size_t total = 0;
    for (std::string_view piece : pieces_) total += piece.size();
    size_t at = out->size();
    out->resize(at + total);
    // Taken after the resize, which may move the buffer. For the same reason no piece may view
    // into `out` itself.
    char* p = out->data() + at;
    for (std::string_view piece : pieces_) {
      copySmall(p, piece.data(), piece.size());
      p += piece.size();
    }
  }

  void item(const ColumnRef& ref) {
    Piece piece = line_.lookup(ref);
    if (piece.kind != Piece::Kind::Text) return;
    // The separator is written ahead of an item, never behind one, so dropped items between two
    // written ones still leave a single separator.
    if (separatorOwed_) pieces_.push_back(Line::kSeparator);
    separatorOwed_ = true;
    pieces_.push_back(piece.text);
  }

  const Line& line_;
  std::vector<std::string_view>& pieces_;
  bool separatorOwed_ = false;  // the last item wrote something
};

template <class Line>
void walk(const ProjectionPlan& plan, const Line& line, std::vector<std::string_view>* pieces,
          std::string* out) {
  Walk<Line> w(line, pieces);
  for (const ColumnRef& ref : plan.items) w.item(ref);
  w.appendTo(out);
}

}  // namespace

int fieldPosition(const ColumnRef& ref, int count) {
  switch (ref.kind) {
    case ColumnRef::Kind::Column: return columnPosition(ref.index, count);
    // Label positions count from 1 and have no from-the-end form, so only the upper bound is
    // tested; a data line shorter than the label line gives 0 here.
    case ColumnRef::Kind::Label: return ref.index <= count ? ref.index : 0;
    default: return 0;
  }
}

// Call again whenever `entries` or `guessed` changes. Entries {column 1, Guess, column -1} with
// two guessed motors become four items; with no guessed motors, the Guess entry vanishes.
void ProjectionPlan::flatten() {
  items.clear();
  for (const ColumnRef& ref : entries) {
    if (ref.kind == ColumnRef::Kind::Guess) {
      items.insert(items.end(), guessed.begin(), guessed.end());
    } else {
      items.push_back(ref);
    }
  }
}

void writeLabelColumns(const ProjectionPlan& plan, const LabelList& labels,
                       const MotorNameTable& motors, TitleForm form,
                       std::vector<std::string_view>* pieces, std::string* out) {
  walk(plan, LabelLine{labels, motors, form}, pieces, out);
}

void writeDataColumns(const ProjectionPlan& plan, const ValueList& values,
                      const MotorPositionTable& positions, int scanNumber, int pointNumber,
                      std::vector<std::string_view>* pieces, std::string* out) {
  // The DataLine and its number buffers are temporaries that last until walk() returns, so
  // `pieces` must not be read after this call.
  walk(plan, DataLine{values, positions, DecimalText(scanNumber), DecimalText(pointNumber)}, pieces,
       out);
}
