#include "columns/projection.h"

#include <charconv>
#include <cstdint>
#include <string_view>

namespace {

// What one reference gives in one line.
struct Piece {
  enum class Kind { Skip, Nothing, Text, Number };
  Kind kind = Kind::Nothing;
  std::string_view text;
  int number = 0;
};

Piece skip() { return {Piece::Kind::Skip, {}, 0}; }
Piece nothing() { return {Piece::Kind::Nothing, {}, 0}; }
Piece text(std::string_view t) { return {Piece::Kind::Text, t, 0}; }
Piece number(int n) { return {Piece::Kind::Number, {}, n}; }

// Position (1..count) of column number `n` (> 0 from the first, < 0 from the
// last) in a line of `count` fields; 0 when the line has no such column.
int columnPosition(int n, int count) {
  int64_t wide = n;
  if (n == 0 || wide > count || -wide > count) return 0;
  return n > 0 ? n : count + n + 1;
}

// Position of a label reference in a line of `count` fields; 0 beyond it.
int labelPosition(int position, int count) { return position <= count ? position : 0; }

struct LabelLine {
  const LabelList& labels;
  const MotorNameTable& motors;
  static constexpr std::string_view kSeparator = "  ";

  Piece field(int position) const {
    return position == 0 ? skip() : text(labels.label(position));
  }
  Piece lookup(const ColumnRef& ref) const {
    switch (ref.kind) {
      case ColumnRef::Kind::Column: return field(columnPosition(ref.index, labels.count()));
      case ColumnRef::Kind::Label: return field(labelPosition(ref.index, labels.count()));
      case ColumnRef::Kind::Motor: return text(motors.name(ref.index, ref.cell));
      case ColumnRef::Kind::ScanNumber: return text("ScanNb");
      case ColumnRef::Kind::PointNumber: return text("PointNb");
      default: return nothing();
    }
  }
};

struct DataLine {
  const ValueList& values;
  const MotorPositionTable& positions;
  int scanNumber;
  int pointNumber;
  static constexpr std::string_view kSeparator = "\t";

  Piece field(int position) const {
    return position == 0 ? skip() : text(values.value(position));
  }
  Piece lookup(const ColumnRef& ref) const {
    switch (ref.kind) {
      case ColumnRef::Kind::Column: return field(columnPosition(ref.index, values.count()));
      case ColumnRef::Kind::Label: return field(labelPosition(ref.index, values.count()));
      case ColumnRef::Kind::Motor: {
        std::string_view position = positions.position(ref.index, ref.cell);
        return text(position.empty() ? std::string_view("-1e38") : position);
      }
      case ColumnRef::Kind::ScanNumber: return number(scanNumber);
      case ColumnRef::Kind::PointNumber: return number(pointNumber);
      default: return nothing();
    }
  }
};

void appendDecimal(std::string* out, int value) {
  char digits[16];
  auto result = std::to_chars(digits, digits + sizeof digits, value);
  out->append(digits, result.ptr);
}

template <class Line>
class Walk {
 public:
  Walk(const Line& line, std::string* out) : line_(line), out_(out) {}

  void entry(const ColumnRef& ref, const std::vector<ColumnRef>& guessed) {
    if (ref.kind != ColumnRef::Kind::Guess) {
      item(ref);
      return;
    }
    // "=" stands for one item per guessed motor.
    for (const ColumnRef& motor : guessed) item(motor);
  }

 private:
  void item(const ColumnRef& ref) {
    Piece piece = line_.lookup(ref);
    if (piece.kind == Piece::Kind::Skip) return;
    if (separatorOwed_) out_->append(Line::kSeparator);
    separatorOwed_ = piece.kind != Piece::Kind::Nothing;
    if (piece.kind == Piece::Kind::Text) out_->append(piece.text);
    if (piece.kind == Piece::Kind::Number) appendDecimal(out_, piece.number);
  }

  const Line& line_;
  std::string* out_;
  bool separatorOwed_ = false;  // the last item wrote something
};

template <class Line>
void walk(const ProjectionPlan& plan, const Line& line, std::string* out) {
  Walk<Line> w(line, out);
  for (const ColumnRef& ref : plan.entries) w.entry(ref, plan.guessed);
}

}  // namespace

void writeLabelColumns(const ProjectionPlan& plan, const LabelList& labels,
                       const MotorNameTable& motors, std::string* out) {
  walk(plan, LabelLine{labels, motors}, out);
}

void writeDataColumns(const ProjectionPlan& plan, const ValueList& values,
                      const MotorPositionTable& positions, int scanNumber, int pointNumber,
                      std::string* out) {
  walk(plan, DataLine{values, positions, scanNumber, pointNumber}, out);
}
