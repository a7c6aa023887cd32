/*
 * Checks DataLinePlan against writeDataColumns(), the plain walk, by running both on the same
 * plan, line, scan and point number. writeAll() does this for one line: it splits the line,
 * compiles the plan if compiledFor() says so, and collects the text from write() and from
 * append(). The tests keep one DataLinePlan over many calls, so reuse of a compilation and of the
 * stored point digits is covered as well. Lines and output buffers are allocated at their exact
 * size to expose stray reads and writes.
 */
#include "columns/data_line_plan.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// A data line alone in an allocation of its own size, so that a read past
// its end is an error under AddressSanitizer.
class ExactText {
 public:
  explicit ExactText(const std::string& text)
      : bytes_(new char[text.size() + (text.empty() ? 1 : 0)]), size_(text.size()) {
    // copy() adds no NUL, so a scan that relies on a terminator would leave the allocation.
    text.copy(bytes_.get(), text.size());
  }
  std::string_view view() const { return std::string_view(bytes_.get(), size_); }

 private:
  std::unique_ptr<char[]> bytes_;
  size_t size_;
};

// The line as the plain walk writes it, and as the compiled plan writes and
// appends it; the write goes into a buffer of exactly bound() bytes.
struct Written {
  std::string plain, written, appended;
};

// The caller owns `compiled` and passes it again for the next line. It must call invalidate()
// itself after changing `plan` or `positions`, since compiledFor() looks only at the value count
// and the scan number.
Written writeAll(const ProjectionPlan& plan, const MotorPositionTable& positions,
                 DataLinePlan* compiled, const std::string& line, int scan, int point) {
  ExactText text(line);
  ValueList values;
  EXPECT_TRUE(values.split(text.view()));
  Written w;
  std::vector<std::string_view> pieces;
  writeDataColumns(plan, values, positions, scan, point, &pieces, &w.plain);
  if (!compiled->compiledFor(values.count(), scan)) {
    compiled->compile(plan, positions, values.count(), scan);
  }
  size_t bound = compiled->bound(line.size());
  std::unique_ptr<char[]> buffer(new char[bound]);
  char* end = compiled->write(values, point, buffer.get());
  EXPECT_LE(static_cast<size_t>(end - buffer.get()), bound);
  w.written.assign(buffer.get(), end);
  // append() formats the point number afresh, so it also cross-checks the digits that write()
  // keeps and steps.
  compiled->append(values, point, &w.appended);
  return w;
}

ProjectionPlan planOf(std::vector<ColumnRef> items) {
  ProjectionPlan plan;
  plan.entries = std::move(items);
  // compile() walks plan.items while only plan.entries is filled here, so the plan must be
  // flattened before use.
  plan.flatten();
  return plan;
}

TEST(DataLinePlan, WritesWhatThePlainWalkWrites) {
  MotorPositionTable positions;
  // The third position has 20 characters: too long for a step's 8 inline bytes, and more than one
  // 16-byte move.
  positions.parse(0, " 10.5 -3 1234567890.123456789");
  using K = ColumnRef::Kind;
  struct Case {
    std::vector<ColumnRef> items;
    std::vector<std::string> lines;
  };
  const std::string longValue(40, '7');
  // "1 2 3 4 5" has 9 bytes, so its values all lie within 16 bytes of the line's end and go
  // through copyExact(). The 40-digit values need both moves of copyPadded().
  const std::vector<std::string> lines = {
      "1 2 3 4 5",
      "",
      "   ",
      "  1.5\t-2e-3  x\r",
      "1 2",
      longValue + " " + longValue + " 3 " + longValue,
      std::string(70, ' ') + "a b c d e f g h i j k l m n o p q r s t u v w x y z",
  };
  // On "1 2" the third case gives "1\t2\t": the item after column 1 writes the owed tab and owes
  // none, the next one writes nothing, column 2 follows directly, and the last item writes the tab
  // owed by column 2.
  const std::vector<Case> cases = {
      {{ColumnRef::column(1), ColumnRef::column(3), ColumnRef::column(5), ColumnRef::column(-1)},
       lines},
      // Past the line, from both ends: no trace at all.
      {{ColumnRef::column(9), ColumnRef::column(2), ColumnRef::column(-9), ColumnRef::column(-2)},
       lines},
      // A name that matched nothing writes the separator owed before it.
      {{ColumnRef::of(K::Nothing), ColumnRef::column(1), ColumnRef::of(K::Nothing),
        ColumnRef::of(K::Nothing), ColumnRef::column(2), ColumnRef::of(K::Nothing)},
       lines},
      {{ColumnRef::of(K::ScanNumber), ColumnRef::of(K::PointNumber), ColumnRef::label(2),
        ColumnRef::motor(0, 0), ColumnRef::motor(0, 2), ColumnRef::motor(0, 7),
        ColumnRef::motor(5, 0), ColumnRef::label(40)},
       lines},
      // The same value many times.
      {{ColumnRef::column(-1), ColumnRef::column(-1), ColumnRef::label(1), ColumnRef::column(1),
        ColumnRef::column(-1)},
       lines},
      {{}, lines},
  };
  for (const Case& c : cases) {
    ProjectionPlan plan = planOf(c.items);
    DataLinePlan compiled;
    int point = 0;
    for (const std::string& line : c.lines) {
      // The second 3 reuses the compilation; 12 forces a new one, with a longer scan number in the
      // fixed text.
      for (int scan : {3, 3, 12}) {
        Written w = writeAll(plan, positions, &compiled, line, scan, ++point);
        EXPECT_EQ(w.written, w.plain) << '"' << line << '"';
        EXPECT_EQ(w.appended, w.plain) << '"' << line << '"';
      }
    }
  }
}

TEST(DataLinePlan, PointNumbersStepAndJump) {
  ProjectionPlan plan = planOf({ColumnRef::of(ColumnRef::Kind::PointNumber)});
  MotorPositionTable positions;
  DataLinePlan compiled;
  std::vector<int> points;
  // Consecutive numbers take the stepping path. At 999 the carry turns all digits to 0, shifts
  // them right and puts a 1 in front, giving 1000.
  for (int p = 0; p <= 1200; ++p) points.push_back(p);
  // Jumps and the repeated 7 leave the stepping path. From -1 to 0 the digits must be made anew,
  // as raising the last digit of "-1" would give "-2". The lowest int fills all 11 characters of
  // kMaxNumberDigits.
  for (int p : {99999, 100000, 7, 7, 2147483646, 2147483647, -1, 0, -2147483647 - 1, 1}) {
    points.push_back(p);
  }
  for (int p : points) {
    Written w = writeAll(plan, positions, &compiled, "1", 1, p);
    ASSERT_EQ(w.written, std::to_string(p));
    ASSERT_EQ(w.appended, std::to_string(p));
  }
}

TEST(DataLinePlan, NewMotorPositionsNeedANewCompilation) {
  ProjectionPlan plan = planOf({ColumnRef::motor(1, 0), ColumnRef::column(1)});
  MotorPositionTable positions;
  positions.parse(1, " 5");
  DataLinePlan compiled;
  EXPECT_EQ(writeAll(plan, positions, &compiled, "a", 1, 1).written, "5\ta");
  positions.parse(1, " 6");
  // Value count and scan number are unchanged, so without this call the plan would be reused with
  // its own copy of the old "5".
  compiled.invalidate();
  EXPECT_EQ(writeAll(plan, positions, &compiled, "a", 1, 2).written, "6\ta");
}

// Random plans over random lines, the line lengths around the block size.
TEST(DataLinePlan, AgreesWithThePlainWalkOnRandomLines) {
  // The fixed seed repeats the same sequence on each run, so a reported round can be reproduced.
  std::mt19937 rng(3);
  MotorPositionTable positions;
  // Lengths 1 to 9 and 17 lie on both sides of the 8-byte inline chunk and the 16-byte move. Cells
  // 10 and 11, also drawn below, have no position.
  positions.parse(0, " 1 22 333 4444 55555 666666 7777777 88888888 999999999 0.000000000123456");
  const char* words[] = {"0", "-1.5", "1e-05", "123456789012345678", "x", "43.6355"};
  for (int round = 0; round < 400; ++round) {
    std::vector<ColumnRef> items;
    for (int n = static_cast<int>(rng() % 8); n > 0; --n) {
      switch (rng() % 6) {
        case 0: items.push_back(ColumnRef::column(static_cast<int>(rng() % 40) - 20)); break;
        case 1: items.push_back(ColumnRef::label(1 + static_cast<int>(rng() % 20))); break;
        case 2: items.push_back(ColumnRef::motor(0, static_cast<int>(rng() % 12))); break;
        case 3: items.push_back(ColumnRef::of(ColumnRef::Kind::ScanNumber)); break;
        case 4: items.push_back(ColumnRef::of(ColumnRef::Kind::PointNumber)); break;
        default: items.push_back(ColumnRef::of(ColumnRef::Kind::Nothing)); break;
      }
    }
    ProjectionPlan plan = planOf(items);
    // One plan object serves 20 lines, so it is recompiled or reused as the value count and scan
    // number happen to change.
    DataLinePlan compiled;
    for (int l = 0; l < 20; ++l) {
      std::string line;
      for (int n = static_cast<int>(rng() % 24); n > 0; --n) {
        line += rng() % 4 ? " " : "  \t";
        line += words[rng() % (sizeof words / sizeof words[0])];
      }
      // Words are added with whitespace before them, so dropping the first byte lets some lines
      // begin with a value. The min() keeps substr() in range for an empty line.
      if (rng() % 2) line = line.substr(std::min<size_t>(line.size(), 1));
      Written w = writeAll(plan, positions, &compiled, line, 1 + static_cast<int>(rng() % 3), l);
      ASSERT_EQ(w.written, w.plain) << "round " << round << " '" << line << "'";
      ASSERT_EQ(w.appended, w.plain) << "round " << round << " '" << line << "'";
    }
  }
}

}  // namespace
