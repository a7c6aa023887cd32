#include "columns/column_selection.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// What a ColumnSelection writes to the message stream, through a pipe.
class Messages {
 public:
  Messages() {
    EXPECT_EQ(pipe(fds_), 0);
    writer.attach(fds_[1]);
  }
  ~Messages() {
    close(fds_[0]);
    close(fds_[1]);
  }
  std::string take() {
    EXPECT_EQ(writer.flush(), 0);
    close(fds_[1]);
    fds_[1] = -1;
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(fds_[0], buf, sizeof buf)) > 0;) text.append(buf, n);
    return text;
  }
  BufferedWriter writer{4096};

 private:
  int fds_[2] = {-1, -1};
};

// One run with a -w text, fed like the driver feeds it.
class SelectionRun {
 public:
  explicit SelectionRun(std::string_view option) {
    EXPECT_EQ(parseColumnSpec(option, &spec_).kind, ColumnSpecError::Kind::None) << option;
    selection_ = std::make_unique<ColumnSelection>(spec_);
  }
  ColumnSelection& selection() { return *selection_; }
  void names(int row, std::string_view text) { selection_->parseMotorNames(row, text); }
  void positions(int row, std::string_view text) { selection_->parseMotorPositions(row, text); }
  void mnemonics(int row, std::string_view text) { selection_->parseMotorMnemonics(row, text); }
  void finish(bool lineEndFollows) { selection_->finishRun(lineEndFollows, &messages_.writer); }
  void scan(std::string_view command = "ascan th 0 1 10 1", int number = 1) {
    selection_->beginScan(number, command, &messages_.writer);
  }
  std::string labels(std::string_view line, TitleForm form = TitleForm::AsWritten) {
    std::string out;
    EXPECT_TRUE(selection_->rewriteLabelLine(line, form, &out).isOk()) << line;
    return out;
  }
  // The projected line; writeDataLine() must write the same, with a line end.
  std::string data(std::string_view line, int scan = 1, int point = 1) {
    std::string out;
    EXPECT_TRUE(selection_->projectDataLine(line, scan, point, &out).isOk()) << line;
    std::string written;
    BufferedWriter writer(4096);
    writer.attachMemory(&written);
    EXPECT_TRUE(selection_->writeDataLine(line, scan, point, &writer).isOk()) << line;
    EXPECT_EQ(writer.flush(), 0);
    EXPECT_EQ(written, out + "\n") << line;
    return out;
  }
  std::string messages() { return messages_.take(); }

 private:
  ColumnSpec spec_;
  std::unique_ptr<ColumnSelection> selection_;
  Messages messages_;
};

TEST(ColumnSelection, LabelsMotorsScanAndPointNumbers) {
  SelectionRun run("3,theta,#,@");
  run.names(0, "TwoTheta  Theta");
  run.scan();
  run.positions(0, " 10 20");
  EXPECT_EQ(run.labels("#L Two Theta  Epoch  Det"), "#L Det  Theta  ScanNb  PointNb");
  EXPECT_EQ(run.data("1.5 100 42", 7, 1), "42\t20\t7\t1");
  EXPECT_EQ(run.data("2.5 101 43", 7, 2), "43\t20\t7\t2");
}

TEST(ColumnSelection, ColumnNumbersFromBothEnds) {
  SelectionRun run("-1,1,two theta");
  run.scan();
  // Titles keep the inner blanks of the file's labels; matching ignores them.
  EXPECT_EQ(run.labels("#L Two Theta  Epoch  Det"), "#L Det  Two Theta  Two Theta");
  EXPECT_EQ(run.labels("#L Two Theta  Epoch  Det", TitleForm::WithoutBlanks),
            "#L Det  TwoTheta  TwoTheta");
  EXPECT_EQ(run.data("1.5 100 42"), "42\t1.5\t1.5");
  // Column numbers count on each line's own values.
  EXPECT_EQ(run.data("1.5 100"), "100\t1.5\t1.5");
}

// The separator rule, on the label line ("a b c") and the data line (1 2 3).
TEST(ColumnSelection, SeparatorRule) {
  struct Case {
    const char* option;
    const char* labels;
    const char* data;
  };
  // clang-format off
  const Case cases[] = {
      {"1,2", "#L a  b", "1\t2"},
      {"9", "#L ", ""},                   // beyond the line: nothing at all
      {"1,9,2", "#L a  b", "1\t2"},
      {"1,9", "#L a", "1"},
      {"1,zz,2", "#L a  b", "1\t2"},      // one separator between written items
      {"1,zz,zz,2", "#L a  b", "1\t2"},
      {"zz,1", "#L a", "1"},
      {"1,zz", "#L a", "1"},              // a line ends with its last written field
      {"1,zz,9", "#L a", "1"},
      {"zz,1,zz,zz", "#L a", "1"},
      {"zz", "#L ", ""},
      {"-3,-4,b", "#L a  b", "1\t2"},
  };
  // clang-format on
  for (const Case& c : cases) {
    SelectionRun run(c.option);
    run.scan();
    EXPECT_EQ(run.labels("#L a  b  c"), c.labels) << c.option;
    EXPECT_EQ(run.data("1 2 3"), c.data) << c.option;
  }
}

TEST(ColumnSelection, ShorterDataLineSkipsFieldsBeyondIt) {
  SelectionRun run("1,d,2,-1");
  run.scan();
  EXPECT_EQ(run.labels("#L a  b  c  d"), "#L a  d  b  d");
  EXPECT_EQ(run.data("1 2 3 4"), "1\t4\t2\t4");
  // d lies beyond the short line: no value, no separator, nothing reused.
  EXPECT_EQ(run.data("1 2"), "1\t2\t2");
  EXPECT_EQ(run.data("1"), "1\t1");
}

TEST(ColumnSelection, IndentedDataLineKeepsValuesUnderTheirLabels) {
  SelectionRun run("mon,1");
  run.scan();
  EXPECT_EQ(run.labels("#L Mon    Det1  Det2"), "#L Mon  Mon");
  EXPECT_EQ(run.data(" 11131 0 7"), "11131\t11131");
}

TEST(ColumnSelection, MotorPositionsFromPLines) {
  SelectionRun run("chi,phi,det");
  run.names(0, "Two Theta  Theta  Chi");
  run.names(3, "Phi");  // no "#P3" line is ever read
  run.scan();
  run.positions(0, "1 2 -0.25");
  EXPECT_EQ(run.labels("#L Two Theta  Det"), "#L Chi  Phi  Det");
  EXPECT_EQ(run.data("5 6"), "-0.25\t-1e38\t6");
  // A scan without "#P" lines keeps the positions of the last one read.
  run.scan();
  EXPECT_EQ(run.data("5 6"), "-0.25\t-1e38\t6");
  // Later "#P" lines of a scan give later points their positions.
  run.positions(0, "1 2 3");
  EXPECT_EQ(run.data("5 6"), "3\t-1e38\t6");
}

TEST(ColumnSelection, ResolvedOncePerScan) {
  SelectionRun run("det");
  run.scan();
  EXPECT_EQ(run.labels("#L a  Det"), "#L Det");
  EXPECT_EQ(run.data("1 2"), "2");
  // A second "#L" line in the same scan keeps the resolution of the first.
  EXPECT_EQ(run.labels("#L Det  a"), "#L a");
  EXPECT_EQ(run.data("1 2"), "2");
  // A new scan resolves again; without an "#L" line it sees the last labels.
  run.scan();
  EXPECT_EQ(run.data("1 2"), "1");
}

TEST(ColumnSelection, LabelPositionBeyondLaterShorterLabelLine) {
  SelectionRun run("c");
  run.scan();
  EXPECT_EQ(run.labels("#L a  b  c"), "#L c");
  EXPECT_EQ(run.labels("#L a"), "#L ");
}

TEST(ColumnSelection, BareLabelLineKeepsTitlesApartFromItsName) {
  SelectionRun run("#,1,@");
  run.scan();
  EXPECT_EQ(run.labels("#L"), "#L ScanNb  PointNb");
  EXPECT_EQ(run.labels("#L "), "#L ScanNb  PointNb");
}

TEST(ColumnSelection, SpecialNamesCanBeCaptured) {
  SelectionRun run("#,@");
  run.scan();
  EXPECT_EQ(run.labels("#L #pts  Det"), "#L #pts  PointNb");
  EXPECT_EQ(run.data("3 4", 12, 5), "3\t5");
}

TEST(ColumnSelection, GuessedMotors) {
  struct Case {
    const char* option;
    const char* command;
    const char* labels;
    const char* data;
    const char* note;
  };
  const char* kNote = " <no rule for motor autoguess in scan 1>";
  const Case cases[] = {
      {"=,det", "ascan k 0 1 10 1", "#L K  Det", "2\t4", ""},
      {"=,det,=", "ascan k 0 1 10 1", "#L K  Det  K", "2\t4\t2", ""},
      {"=", "hklscan 1 1 0 0 0 1 10 1", "#L H  K  L", "1\t2\t3", ""},
      {"=", "a2scan k 0 1 h 0 1 10 1", "#L K  H", "2\t1", ""},
      {"=,det", "mesh h 0 1 10 l 0 1 10 1", "#L H  L  Det", "1\t3\t4", ""},
      {"=", "a3scan l 0 1 k 0 1 h 0 1 10 1", "#L L  K  H", "3\t2\t1", ""},
      {"=", "hscan 0 1 10 1", "#L H", "1", ""},
      // A guessed motor of the motor table gives its "#P" position.
      {"=", "ascan chi 0 1 10 1", "#L Chi", "-0.5", ""},
      {"=,det", "timescan 1", "#L Det", "4", ""},
      {"=,det", "x 1 2 3 4 5 6", "#L Det", "4", kNote},
      // Guessed motors that match nothing leave one separator between items,
      // and a note each, once even when "=" stands twice.
      {"=,det", "a2scan zz 0 1 h 0 1 10 1", "#L H  Det", "1\t4",
       " <no column for guessed motor \"zz\" in scan 1>"},
      {"det,=", "a2scan h 0 1 zz 0 1 10 1", "#L Det  H", "4\t1",
       " <no column for guessed motor \"zz\" in scan 1>"},
      {"det,=,1,=", "a2scan zz 0 1 yy 0 1 10 1", "#L Det  H", "4\t1",
       " <no column for guessed motor \"zz\" in scan 1>"
       " <no column for guessed motor \"yy\" in scan 1>"},
  };
  for (const Case& c : cases) {
    SelectionRun run(c.option);
    run.names(0, "Chi");
    run.positions(0, "-0.5");
    run.scan(c.command);
    EXPECT_EQ(run.labels("#L H  K  L  Det"), c.labels) << c.option << " / " << c.command;
    EXPECT_EQ(run.data("1 2 3 4"), c.data) << c.option << " / " << c.command;
    EXPECT_EQ(run.messages(), c.note) << c.command;
  }
}

TEST(ColumnSelection, GuessWhenOnlyAskedForExactly) {
  SelectionRun run(" = ,1");  // not exactly "=": no guess, no note, no column
  run.scan("x 1 2 3 4 5 6");
  EXPECT_EQ(run.labels("#L H  K"), "#L H");
  EXPECT_EQ(run.messages(), "");
}

TEST(ColumnSelection, GuessedLabelBeyondShorterDataLine) {
  SelectionRun run("=");
  run.scan("a2scan h 0 1 det 0 1 10 1");
  EXPECT_EQ(run.labels("#L H  K  Det"), "#L H  Det");
  EXPECT_EQ(run.data("1 2 3"), "1\t3");
  EXPECT_EQ(run.data("1 2"), "1");
}

TEST(ColumnSelection, GuessedMotorsFoundByMnemonic) {
  SelectionRun run("=,det");
  run.names(0, "Two Theta  Theta  igrec");
  run.mnemonics(0, "tth th y");
  run.positions(0, "1 2 3");
  run.scan("ascan tth 0 1 10 1");
  EXPECT_EQ(run.labels("#L Two Theta  Det"), "#L Two Theta  Det");
  EXPECT_EQ(run.data("5 6"), "5\t6");
  run.scan("ascan y 0 1 10 1");  // the motor has no label: its "#P" position
  EXPECT_EQ(run.labels("#L Two Theta  Det"), "#L igrec  Det");
  EXPECT_EQ(run.data("5 6"), "3\t6");
  EXPECT_EQ(run.messages(), "");
}

// The no-column note: once per named entry and scan, written when the scan's
// entries are resolved, naming the entry as written.
TEST(ColumnSelection, NoColumnNotes) {
  SelectionRun run("Und 42,det,#,@,=,3,-9, det ,theta");
  run.names(0, "Theta");
  run.scan("ascan th 0 1 10 1", 20);
  EXPECT_EQ(run.labels("#L Theta  Epoch  Mon"), "#L ScanNb  PointNb  Theta  Mon  Theta");
  EXPECT_EQ(run.data("1 2 3", 20, 1), "20\t1\t1\t3\t1");
  EXPECT_EQ(run.labels("#L Theta  Det"), "#L ScanNb  PointNb  Theta  Theta");
  run.scan("timescan 1", 21);  // a scan whose entries are never resolved
  // Resolved at the first data line, against the last "#L" line read.
  run.scan("ascan th 0 1 10 1", 22);
  EXPECT_EQ(run.data("1 2 3", 22, 1), "2\t22\t1\t1\t3\t2\t1");
  EXPECT_EQ(run.data("1 2 3", 22, 2), "2\t22\t2\t1\t3\t2\t1");
  EXPECT_EQ(run.messages(),
            " <no column \"Und 42\" in scan 20> <no column \"det\" in scan 20>"
            " <no column \" det \" in scan 20> <no column \"Und 42\" in scan 22>");
}

// The first ten no-column notes of a run are written, the rest counted at the
// end of the run; the no-rule notes have a count of their own.
TEST(ColumnSelection, TenNotesThenACount) {
  struct Case {
    int scans;
    bool noRuleScan;
    bool lineEndFollows;
    const char* end;
  };
  const Case cases[] = {
      {0, false, true, ""},
      {0, false, false, ""},
      {1, false, true, ""},
      {1, false, false, "\n"},  // -v: nothing else would end the notes' line
      {0, true, false, "\n"},
      {3, false, true, ""},  // 9 notes
      {3, true, true, "\n(1 more -w name matched no column; not shown)"},
      {4, false, true, "\n(2 more -w names matched no column; not shown)"},
      {4, false, false, "\n(2 more -w names matched no column; not shown)\n"},
      {4, true, true, "\n(4 more -w names matched no column; not shown)"},
  };
  for (const Case& c : cases) {
    SelectionRun run("a,=,b");
    std::string notes;
    int noteCount = 0;
    auto note = [&](std::string_view text, int scan) {
      if (++noteCount <= ColumnSelection::kMaxNotesShown) {
        notes += " <no column " + std::string(text) + " in scan " + std::to_string(scan) + ">";
      }
    };
    for (int scan = 1; scan <= c.scans; ++scan) {
      run.scan("ascan zz 0 1 10 1", scan);
      run.data("1 2");
      note("\"a\"", scan);
      note("\"b\"", scan);
      note("for guessed motor \"zz\"", scan);
    }
    if (c.noRuleScan) {
      run.scan("x 1 2 3 4 5 6", 99);
      run.data("1 2");
      notes += " <no rule for motor autoguess in scan 99>";
      note("\"a\"", 99);
      note("\"b\"", 99);
    }
    run.finish(c.lineEndFollows);
    EXPECT_EQ(run.messages(), notes + c.end) << c.scans << " " << c.noRuleScan;
  }
}

// The no-rule notes: the first ten of a run, then a count of their own after
// that of the no-column notes.
TEST(ColumnSelection, NoRuleNotesCappedAndCounted) {
  for (int scans : {10, 11, 13}) {
    SelectionRun run("=,zz");
    std::string notes;
    for (int scan = 1; scan <= scans; ++scan) {
      run.scan("x 1 2 3 4 5 6", scan);
      run.data("1 2");
      if (scan <= ColumnSelection::kMaxNotesShown) {
        notes += " <no rule for motor autoguess in scan " + std::to_string(scan) + ">";
        notes += " <no column \"zz\" in scan " + std::to_string(scan) + ">";
      }
    }
    run.finish(/*lineEndFollows=*/true);
    const int hidden = scans - ColumnSelection::kMaxNotesShown;
    if (hidden == 1) {
      notes += "\n(1 more -w name matched no column; not shown)";
      notes += "\n(1 more scan had no rule for motor autoguess; not shown)";
    } else if (hidden > 1) {
      notes += "\n(" + std::to_string(hidden) + " more -w names matched no column; not shown)";
      notes += "\n(" + std::to_string(hidden) +
               " more scans had no rule for motor autoguess; not shown)";
    }
    EXPECT_EQ(run.messages(), notes) << scans;
  }
}

// A name that matches no label and no motor name is looked up among the
// mnemonics, as typed: case kept, whole, blanks around it dropped.
TEST(ColumnSelection, NamesFoundByMnemonic) {
  SelectionRun run("tth,y, y ,TTH,th,tt");
  run.names(0, "Two Theta  Theta  igrec");
  run.mnemonics(0, "tth th y");
  run.positions(0, "1 2 3");
  run.scan();
  // "th" begins the motor name "Theta" before it is a mnemonic; "tt" is no
  // mnemonic whole.
  EXPECT_EQ(run.labels("#L Two Theta  Det"), "#L Two Theta  igrec  igrec  Theta");
  EXPECT_EQ(run.data("5 6"), "5\t3\t3\t2");
  EXPECT_EQ(run.messages(), " <no column \"TTH\" in scan 1> <no column \"tt\" in scan 1>");
}

// A line whose text may not fit the writer's buffer goes out whole, in
// order with the lines made in the buffer.
TEST(ColumnSelection, LinesBeyondTheWritersBufferAreWrittenWhole) {
  SelectionRun run("1,2,1,#");
  run.scan();
  std::string written;
  BufferedWriter writer(64);
  writer.attachMemory(&written);
  const std::string longValue(100, '7');
  std::string expected;
  for (const std::string& line :
       std::vector<std::string>{"1 2 3", longValue + " 8", "4 5", "6 " + longValue}) {
    expected += run.data(line) + "\n";
    ASSERT_TRUE(run.selection().writeDataLine(line, 1, 1, &writer).isOk());
  }
  EXPECT_EQ(writer.flush(), 0);
  EXPECT_EQ(written, expected);
  EXPECT_EQ(expected.substr(0, 8), "1\t2\t1\t1\n");
}

TEST(ColumnSelection, TooManyFieldsFails) {
  SelectionRun run("1");
  run.scan();
  std::string line;
  for (int i = 0; i < 4500; ++i) line += "1 ";
  std::string out;
  Status data = run.selection().projectDataLine(line, 1, 1, &out);
  ASSERT_FALSE(data.isOk());
  EXPECT_EQ(data.message(), "FATAL ERROR: please recompile scansift with larger MAX_NF.\n");
  line.resize(line.size() - 2);
  EXPECT_EQ(run.data(line), "1");
  std::string labelLine = "#L";
  for (int i = 0; i < 4500; ++i) labelLine += "  a";
  Status labels = run.selection().rewriteLabelLine(labelLine, TitleForm::AsWritten, &out);
  EXPECT_FALSE(labels.isOk());
}

}  // namespace
