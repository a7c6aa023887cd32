#include "run/scan_body_reader.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

TEST(ScanBodyReader, PlainDataRunStopsWhereALineNeedsHandling) {
  struct Case {
    const char* text;
    size_t length;
    int lines;
    // clang-format off
  } cases[] = {
      {"1 2\n3 4\n5", 8, 2},          // the unfinished line stays
      {"1 2\n3 4\n", 4, 1},           // the line after "3 4" is not in the buffer
      {"1 2\n#C x\n", 4, 1},          // comment lines are handled one by one
      {"1 2\n\n#S 2\n", 4, 1},        // the empty line ends the scan
      {"1 2\n@A 5 6\n", 0, 0},        // a spectrum may follow the first line
      {"1 2\r\n3 4\n", 0, 0},         // a CR is to be removed
      {"1 2\n\r\n", 4, 1},            // a lone CR ends the scan
      {" 1 2\n   \nx\n", 9, 2},       // blank-led and blank-only lines are data
      {"1 2\n  #S 3 a\n", 4, 1},     // an indented "#S" may start the next scan
      {"1 2\n \t#C x\n", 4, 1},
      {"#L a\n1\n", 0, 0},
      {"", 0, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    int lines = -1;
    EXPECT_EQ(plainDataRunLength(c.text, &lines), c.length) << c.text;
    EXPECT_EQ(lines, c.lines) << c.text;
  }
}

// A sink that records what the reader hands it, one entry per call:
//   "#..."                 a comment line
//   "P<n> DATA [BLOCK]"    a point with its data line (and taken block:
//                          its words after "@A")
//   "P<n> <LINE> [BLOCK]"  a point without data line, after comment LINE
//   "F..."                 the same, spectrum-first order
//   "T..."                 a text line
//   "R<lines>/<last>"      a run of plain data lines
//   "<prefix>[BLOCK]"      a block written in place (-P@A -PMCADEV all)
class RecordingSink : public ScanSink {
 public:
  explicit RecordingSink(PlainRuns runs = PlainRuns::None) : runs_(runs) {}
  Status beginScan(const ScanFound&) override { return Status::ok(); }
  Status commentLine(std::string_view line) override {
    calls.emplace_back(line);
    return Status::ok();
  }
  Status textLine(std::string_view line) override {
    std::string e = "T";  // appended, not "T" + ...: g++ 12 warns falsely (-Wrestrict)
    e += line;
    calls.push_back(e);
    return Status::ok();
  }
  Status point(const Point& p) override {
    std::string e = p.spectrumFirst ? "F" : "P";
    e += std::to_string(p.number);
    if (p.hasDataLine) {
      e += ' ';
      e += p.dataLine;
    } else {
      e += " <";
      e += p.lineBefore;
      e += '>';
    }
    if (p.spectrum != nullptr) {
      std::string raw(p.spectrum->raw());
      while (!raw.empty() && raw.back() == '\n') raw.pop_back();
      e += " [";
      e += raw;
      e += ']';
    }
    calls.push_back(e);
    return Status::ok();
  }
  PlainRuns plainRuns() const override { return runs_; }
  Status plainRun(const PlainRun& run) override {
    std::string e = "R";
    e += std::to_string(run.lines);
    e += '/';
    e += std::to_string(run.lastNumber);
    calls.push_back(e);
    EXPECT_EQ(run.text.back(), '\n');
    return Status::ok();
  }
  void spectrumBlock(std::string_view prefix, SpectrumText* text) override {
    std::string raw(text->raw());
    while (!raw.empty() && raw.back() == '\n') raw.pop_back();
    calls.push_back(std::string(prefix) + "[" + raw + "]");
  }
  Status endScan() override { return Status::ok(); }

  std::vector<std::string> calls;

 private:
  PlainRuns runs_;
};

std::string joined(const std::vector<std::string>& calls) {
  std::string all;
  for (const std::string& c : calls) all += c + "|";
  return all;
}

struct BodyCase {
  const char* what;
  const char* body;      // the input after the "#S" line
  const char* expected;  // the sink's calls, each followed by '|'
  const char* rest;      // what the reader leaves in the input
};

void readBodies(const BodyCase* cases, size_t n, const SpectrumOptions& spectra,
                ScanSink::PlainRuns runs) {
  for (size_t i = 0; i < n; ++i) {
    const BodyCase& c = cases[i];
    TextInput input(c.body);
    std::string notes;
    BufferedWriter messages;
    messages.attachMemory(&notes);
    ScanBodyReader reader(input.stream(), spectra, &messages);
    RecordingSink sink(runs);
    EXPECT_TRUE(reader.read(1, &sink).isOk()) << c.what;
    EXPECT_EQ(joined(sink.calls), c.expected) << c.what;
    EXPECT_EQ(input.rest(), c.rest) << c.what;
  }
}

TEST(ScanBodyReader, WhereTheBodyEnds) {
  // clang-format off
  const BodyCase cases[] = {
      {"empty line, consumed", "#L a\n1\n\n2\n", "#L a|P1 1|", "2\n"},
      {"next scan", "1\n#S 2 x\n", "P1 1|", "#S 2 x\n"},
      {"indented next scan", "1\n  #S 2 x\n", "P1 1|", "  #S 2 x\n"},
      {"new header #F", "1\n#F other\n", "P1 1|", "#F other\n"},
      {"new header #E", "1\n#E 17\n", "P1 1|", "#E 17\n"},
      {"#S without number stays", "1\n#S x\n2\n", "P1 1|#S x|P2 2|", ""},
      {"end of input, no line feed", "#C c\n1 2", "#C c|P1 1 2|", ""},
      {"a CR line is empty", "1\r\n\r\n2\n", "P1 1|", "2\n"},
  };
  // clang-format on
  readBodies(cases, std::size(cases), SpectrumOptions(), ScanSink::PlainRuns::None);
}

TEST(ScanBodyReader, SpectrumOrders) {
  SpectrumOptions spectra;
  spectra.writeSpectra = true;
  // clang-format off
  const BodyCase cases[] = {
      {"usual order: blocks follow the data line",
       "#L a\n1\n@A 1 2\n2\n@A 3 4\n", "#L a|P1 1 [ 1 2]|P2 2 [ 3 4]|", ""},
      {"usual order: a data line without block",
       "1\n@A 1\n2\n", "P1 1 [ 1]|P2 2|", ""},
      {"usual order: a block after a comment line",
       "1\n@A 1\n#C c\n@A 5\n2\n", "P1 1 [ 1]|#C c|P1 <#C c> [ 5]|P2 2|", ""},
      {"spectrum-first: blocks before the data line",
       "#L a\n@A 1\n1\n@A 2\n2\n", "#L a|F1 1 [ 1]|F2 2 [ 2]|", ""},
      {"spectrum-first: blocks after the last data line",
       "#L a\n@A 1\n1\n@A 2\n\n", "#L a|F1 1 [ 1]|F1 <> [ 2]|", ""},
      {"spectrum-first: a scan of spectra alone",
       "#C one\n#C two\n@A 7 8\n", "#C one|#C two|F0 <#C two> [ 7 8]|", ""},
      {"an '@' line that begins no block is a text line",
       "1\n@x\n", "P1 1|T@x|", ""},
      {"a block after a text line is read as after a comment line",
       "1\n@A 1\nsaved at x.\n@A 5\n2\n", "P1 1 [ 1]|Tsaved at x.|P1 <saved at x.> [ 5]|P2 2|", ""},
  };
  // clang-format on
  readBodies(cases, std::size(cases), spectra, ScanSink::PlainRuns::None);
}

TEST(ScanBodyReader, BlocksWrittenInPlaceComeWhereTheyStood) {
  // -P@A -PMCADEV all: every block goes to the sink as it is read, each
  // after the line it followed, and no point takes one.
  SpectrumOptions spectra;
  spectra.writeSpectra = true;
  spectra.allDevices = true;
  spectra.layout = SpectrumLayout::AtLines;
  // clang-format off
  const BodyCase cases[] = {
      {"usual order: the data line before its blocks, every device",
       "#@MCADEV 0\n#@MCADEV 1\n1\n@A 1 2\n@A 3 4\n2\n@A 5\n",
       "#@MCADEV 0|#@MCADEV 1|P1 1|@A[ 1 2]|@A[ 3 4]|P2 2|@A[ 5]|", ""},
      {"usual order: blocks after a comment line",
       "1\n@A 1\n#C c\n@A 5\n2\n", "P1 1|@A[ 1]|#C c|@A[ 5]|P2 2|", ""},
      {"an announced line keeps its prefix",
       "#@XIA %16C\n1\n@XIA 7 8\n@A 9\n", "#@XIA %16C|P1 1|@XIA[ 7 8]|@A[ 9]|", ""},
      {"spectrum-first: blocks before their data line, the last ones at the end",
       "#L a\n@A 1\n@A 2\n1\n@A 3\n2\n@A 4\n\n",
       "#L a|@A[ 1]|@A[ 2]|F1 1|@A[ 3]|F2 2|@A[ 4]|", ""},
  };
  // clang-format on
  readBodies(cases, std::size(cases), spectra, ScanSink::PlainRuns::None);
}

TEST(ScanBodyReader, LinesOutliveTheReadingOfTheirBlocks) {
  // Lines longer than the 64-byte buffer, each followed by a block of
  // continued lines: the buffer moves while the block is read, and the
  // point still shows its line.
  SpectrumOptions spectra;
  spectra.writeSpectra = true;
  std::string block = "@A";
  for (int i = 0; i < 40; ++i) block += " 12345678 \\\n";
  block += " 9\n";
  for (const std::string& line : {std::string(150, '1'), "#C " + std::string(150, 'c')}) {
    TextInput input("#C x\n1\n" + line + "\n" + block + "2\n");
    BufferedWriter messages;
    std::string notes;
    messages.attachMemory(&notes);
    ScanBodyReader reader(input.stream(), spectra, &messages);
    RecordingSink sink;
    ASSERT_TRUE(reader.read(1, &sink).isOk());
    const size_t at = line[0] == '#' ? 3 : 2;
    ASSERT_GT(sink.calls.size(), at) << joined(sink.calls);
    const std::string shown = line[0] == '#' ? "P1 <" + line + "> [" : "P2 " + line + " [";
    EXPECT_EQ(sink.calls[at].substr(0, shown.size()), shown);
  }
}

TEST(ScanBodyReader, BlocksAreConsumedWithSpectraOff) {
  // clang-format off
  const BodyCase cases[] = {
      {"usual order", "1\n@A 1 2\n2\n", "P1 1|P2 2|", ""},
      {"spectrum-first", "#L a\n@A 1\n1\n@A 2\n", "#L a|F1 1|", ""},
      {"continued block", "1\n@A 1 \\\n 2 3\n2\n", "P1 1|P2 2|", ""},
  };
  // clang-format on
  readBodies(cases, std::size(cases), SpectrumOptions(), ScanSink::PlainRuns::None);
}

TEST(ScanBodyReader, TextLinesAreNoPoints) {
  // Lines whose first word is no number: a comment wrapped onto a line
  // without '#', a word glued to a number, a line of blanks. Numbers as
  // strtod reads them, and Bluesky's "None", stay data lines.
  // clang-format off
  const BodyCase cases[] = {
      {"wrapped comment", "#C spectrum data is saved at\n20March2018.spm3.\n1 2\n",
       "#C spectrum data is saved at|T20March2018.spm3.|P1 1 2|", ""},
      {"numbers of every form", " -1.5e3 a\n+.5\nnan 1\nInf\nNone 2\n",
       "P1  -1.5e3 a|P2 +.5|P3 nan 1|P4 Inf|P5 None 2|", ""},
      {"no number words", "12abc 3\n-\n.\ninfinite\nnone\n   \n4\n",
       "T12abc 3|T-|T.|Tinfinite|Tnone|T   |P1 4|", ""},
  };
  // clang-format on
  readBodies(cases, std::size(cases), SpectrumOptions(), ScanSink::PlainRuns::None);
}

TEST(ScanBodyReader, PlainRunsForSinksThatTakeThem) {
  // clang-format off
  const BodyCase whole[] = {
      {"a run between comment lines", "#L a\n1\n2\n3\n#C c\n4\n\n", "#L a|R3/3|#C c|R1/4|", ""},
      {"the line before a block is a point", "1\n2\n@A 9\n3\n\n", "R1/1|P2 2|R1/3|", ""},
      {"a CR line is handled alone", "1\n2\r\n3\n\n", "R1/1|P2 2|R1/3|", ""},
      {"text lines go with the run", "1\nx\n3\n\n", "R3/3|", ""},
  };
  const BodyCase textLines[] = {
      {"a text line is handed out apart", "1\n2\nsaved at x.\n3\n4\n\n", "R2/2|Tsaved at x.|R2/4|", ""},
  };
  const BodyCase byLine[] = {
      {"one line at a time", "1\n2\n3\n\n", "R1/1|R1/2|R1/3|", ""},
      {"a text line is handed out apart", "1\nx\n3\n\n", "R1/1|Tx|R1/2|", ""},
  };
  // clang-format on
  readBodies(whole, std::size(whole), SpectrumOptions(), ScanSink::PlainRuns::Whole);
  readBodies(textLines, std::size(textLines), SpectrumOptions(), ScanSink::PlainRuns::DataLines);
  readBodies(byLine, std::size(byLine), SpectrumOptions(), ScanSink::PlainRuns::ByLine);
}

}  // namespace
