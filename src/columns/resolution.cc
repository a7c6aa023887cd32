#include "columns/resolution.h"

#include "text/chars.h"

namespace {

// True when `text` begins with `name`, case of A..Z ignored.
bool beginsWith(std::string_view text, std::string_view name) {
  if (text.size() < name.size()) return false;
  for (size_t i = 0; i < name.size(); ++i) {
    if (lowerAscii(text[i]) != lowerAscii(name[i])) return false;
  }
  return true;
}

// The next candidate from index `from` on that may match `name`: one whose
// first byte (`firsts`, folded) is the name's, or any for an empty name.
size_t nextCandidate(std::string_view firsts, std::string_view name, size_t from) {
  if (name.empty()) return from < firsts.size() ? from : std::string_view::npos;
  return firsts.find(lowerAscii(name[0]), from);
}

// The first candidate equal to the name and the first that begins with it.
// One pass finds both: a candidate that equals the name also begins with it,
// so once an equal one is found, neither can change.
struct Matches {
  ColumnRef equal;
  ColumnRef leading;

  // Looks at one candidate; true when the pass may stop.
  bool look(std::string_view text, std::string_view name, ColumnRef ref) {
    if (!beginsWith(text, name)) return false;
    if (leading.kind == ColumnRef::Kind::Nothing) leading = ref;
    if (text.size() != name.size()) return false;
    equal = ref;
    return true;
  }
};

Matches matchLabels(std::string_view name, const LabelList& labels) {
  Matches m;
  std::string_view firsts = labels.firstBytes();
  for (size_t i = nextCandidate(firsts, name, 0); i != std::string_view::npos;
       i = nextCandidate(firsts, name, i + 1)) {
    int p = static_cast<int>(i) + 1;
    if (m.look(labels.label(p), name, ColumnRef::label(p))) break;
  }
  return m;
}

Matches matchMotors(std::string_view name, const MotorNameTable& motors) {
  Matches m;
  for (int row = 0; row < motors.rowsUsed(); ++row) {
    std::string_view firsts = motors.firstBytes(row);
    for (size_t i = nextCandidate(firsts, name, 0); i != std::string_view::npos;
         i = nextCandidate(firsts, name, i + 1)) {
      int cell = static_cast<int>(i);
      std::string_view motor = motors.name(row, cell);
      // An empty cell holds no motor.
      if (!motor.empty() && m.look(motor, name, ColumnRef::motor(row, cell))) return m;
    }
  }
  return m;
}

bool found(const ColumnRef& ref) { return ref.kind != ColumnRef::Kind::Nothing; }

}  // namespace

ColumnRef resolveName(std::string_view name, const LabelList& labels,
                      const MotorNameTable& motors) {
  Matches inLabels = matchLabels(name, labels);
  if (found(inLabels.equal)) return inLabels.equal;
  Matches inMotors = matchMotors(name, motors);
  if (found(inMotors.equal)) return inMotors.equal;
  return found(inLabels.leading) ? inLabels.leading : inMotors.leading;
}

ColumnRef resolveLeadingPart(std::string_view name, const LabelList& labels,
                             const MotorNameTable& motors) {
  Matches inLabels = matchLabels(name, labels);
  return found(inLabels.leading) ? inLabels.leading : matchMotors(name, motors).leading;
}

ColumnRef resolveMnemonic(std::string_view name, const LabelList& labels,
                          const MotorNameTable& motors, const MotorMnemonicTable& mnemonics) {
  for (int row = 0; row < mnemonics.rowsUsed(); ++row) {
    for (int cell = 0; cell < mnemonics.cellCount(row); ++cell) {
      std::string_view motor = motors.name(row, cell);
      if (!motor.empty() && mnemonics.mnemonic(row, cell) == name) {
        return resolveName(motor, labels, motors);
      }
    }
  }
  return {};
}

ColumnRef resolveGuessedMotor(std::string_view name, const LabelList& labels,
                              const MotorNameTable& motors, const MotorMnemonicTable& mnemonics) {
  ColumnRef ref = resolveLeadingPart(name, labels, motors);
  if (ref.kind != ColumnRef::Kind::Nothing) return ref;
  return resolveMnemonic(name, labels, motors, mnemonics);
}
