#include "run/scan_search.h"

#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_io.h"

namespace {

// Searches `text` to its end, passing over every body, and records each
// result: "S<number>.<occurrence>[*]<command>" (* when selected),
// "M<row>[text]" or "m<row>[text]" for motor rows, "STOP<number>"; after a
// stop with nothing selected, the search looks past it (as the driver does
// for a regular input), recording "~", and "ASKED<number>" when it stops at
// a scan asked for.
std::string searchAll(std::string_view text, const SelectionOptions& selection,
                      FileHeaders* headers = nullptr) {
  TextInput input(text);
  ScanSearch search(input.stream(), selection, headers);
  std::string record;
  search.setMotorRowHandler([&](const MotorRow& row) {
    record += row.mnemonics ? 'm' : 'M';
    record += std::to_string(row.row);
    record += '[';
    record += row.text;
    record += "]|";
  });
  if (headers != nullptr) search.readFirstHeader();
  bool selectedAny = false;
  for (;;) {
    ScanFound scan;
    ScanSearch::Result result = search.next(&scan);
    if (result == ScanSearch::Result::End) break;
    if (result == ScanSearch::Result::Stop) {
      const RunTally& tally = search.tally();
      if (tally.lookedPastStop) {
        record += "ASKED" + std::to_string(tally.askedForAfterStop.value_or(-1)) + "|";
        break;
      }
      record += "STOP" + std::to_string(tally.stoppedAt.value_or(-1)) + "|";
      if (selectedAny) break;
      search.lookPastStop();
      record += "~|";
      continue;
    }
    // Appended piece by piece: g++ 12 warns falsely (-Wrestrict) on sums of strings.
    record += 'S';
    record += std::to_string(scan.number);
    record += '.';
    record += std::to_string(scan.occurrence);
    if (scan.selected) record += '*';
    record += scan.command;
    record += '|';
    if (scan.selected) {
      selectedAny = true;
      search.skipBody();
    }
  }
  return record;
}

TEST(ScanSearch, FindsScansWhereTheyStart) {
  struct Case {
    const char* what;
    const char* text;
    const char* record;
    // clang-format off
  } cases[] = {
      {"plain", "#F f\n\n#S 1 a\n1\n\n#S 2 b\n2\n", "S1.1* a|S2.1* b|"},
      {"indented, tab, CR", "  #S 1 a\n\n#S\t2 b\r\n", "S1.1* a|S2.1* b|"},
      {"number on the next line", "#S\n3 c\n", "S3.1* c|"},
      {"later word of an #S line", "#C #S 3 c\n#S12 #S 4 d\n", "S4.1* d|"},
      {"no number: no scan", "#S x\n#S12 y\n#S 99999999999\n#S 5 e\n", "S5.1* e|"},
      {"repeated numbers count occurrences", "#S 1 a\n\n#S 1 b\n\n#S 1 c\n",
       "S1.1* a|S1.2* b|S1.3* c|"},
      {"motor rows, in bodies passed over too", "#O0 th  tth\n#o1 t2\n#S 1 a\n#O0 b\n#Ox y\n",
       "M0[ th  tth]|m1[ t2]|S1.1* a|M0[ b]|"},
  };
  // clang-format on
  for (const Case& c : cases) EXPECT_EQ(searchAll(c.text, SelectionOptions()), c.record) << c.what;
}

TEST(ScanSearch, SelectionAndEarlyStop) {
  const char* text = "#S 1 ascan\n\n#S 2 dscan\n\n#S 3 ascan\n\n#S 4 ascan\n";
  struct Case {
    const char* what;
    std::optional<int> from, to;
    int last;
    const char* command;
    const char* record;
  } cases[] = {
      {"bounds", 2, 3, 0, nullptr, "S1.1 ascan|S2.1* dscan|S3.1* ascan|S4.1 ascan|"},
      {"command filter", std::nullopt, std::nullopt, 0, "ascan",
       "S1.1* ascan|S2.1 dscan|S3.1* ascan|S4.1* ascan|"},
      {"early stop after the last asked for", 2, 2, 2, nullptr, "S1.1 ascan|S2.1* dscan|STOP3|"},
      {"nothing selected before the stop: look past it", 2, 2, 2, "ascan",
       "S1.1 ascan|S2.1 dscan|STOP3|~|S4.1 ascan|"},
  };
  for (const Case& c : cases) {
    SelectionOptions selection;
    selection.scanFrom = c.from;
    selection.scanTo = c.to;
    selection.lastScan = c.last;
    if (c.command != nullptr) selection.commandFilter = c.command;
    EXPECT_EQ(searchAll(text, selection), c.record) << c.what;
  }
}

TEST(ScanSearch, LooksPastTheStopForAScanAskedFor) {
  SelectionOptions selection;
  selection.scanFrom = selection.scanTo = selection.lastScan = 2;
  EXPECT_EQ(searchAll("#S 1 a\n\n#S 3 b\n\n#S 2 c\n", selection), "S1.1 a|STOP3|~|ASKED2|");
}

TEST(ScanSearch, GivesTheLineAndOffsetOfEachScan) {
  const std::string text = "#F f\n\n#S 1 a\n1\n\n  #S 2 b\n#S12 #S 3 c\n\n#S 4#S\n5 e\n";
  TextInput input(text);
  input.stream()->countLines();
  SelectionOptions selection;
  selection.useScanList = true;
  ASSERT_TRUE(parseRangeList(&selection.scanList, "1,2,3,5"));
  ScanSearch search(input.stream(), selection, nullptr);
  std::vector<std::string> found;
  ScanFound scan;
  while (search.next(&scan) == ScanSearch::Result::Scan) {
    if (scan.selected) search.skipBody();
    EXPECT_EQ(text.substr(scan.offset, 2), "#S") << scan.number;
    found.push_back(std::to_string(scan.number) + "@" + std::to_string(scan.lineNumber) + ":" +
                    std::to_string(scan.offset));
  }
  // The "#S" of scan 5 ends the "#S" line of scan 4, which is passed over;
  // its number stands on the next line, the line given (as --list has it).
  EXPECT_EQ(found, (std::vector<std::string>{"1@3:6", "2@6:18", "3@7:30", "4@9:38", "5@10:42"}));
}

TEST(ScanSearch, TalliesTheScansMet) {
  TextInput input("#S 7 a\n\n#S 3 b\n\n#S 7 c\n");
  SelectionOptions selection;
  selection.scanFrom = selection.scanTo = 9;
  ScanSearch search(input.stream(), selection, nullptr);
  ScanFound scan;
  while (search.next(&scan) == ScanSearch::Result::Scan) EXPECT_FALSE(scan.selected);
  const RunTally& tally = search.tally();
  EXPECT_EQ(tally.scansStarted, 3);
  EXPECT_EQ(tally.lowestNumber, 3);
  EXPECT_EQ(tally.highestNumber, 7);
  EXPECT_FALSE(tally.numberAskedFor);
  EXPECT_EQ(tally.numbersMet.count(7), 2);
  EXPECT_EQ(tally.scansWritten, 0);
}

TEST(ScanSearch, FollowsHeadersBetweenScans) {
  // -H: the first header up to "#S ", a later one between scans; the body
  // of a scan passed over (2, not selected) is no part of a header.
  const char* text =
      "#F a\n#O0 th\n\n#S 1 x\n1\n\n#S 2 y\n#O0 body\n2\n\n#F b\n#O0 phi\n\n#S 3 z\n3\n";
  FileHeaders headers;
  SelectionOptions selection;
  selection.useScanList = true;
  ASSERT_TRUE(parseRangeList(&selection.scanList, "1,3"));
  EXPECT_EQ(searchAll(text, selection, &headers),
            "M0[th]|S1.1* x|S2.1 y|M0[ body]|M0[ phi]|S3.1* z|");
  EXPECT_EQ(headers.first(), "#F a\n#O0 th\n\n");
  EXPECT_EQ(headers.current(), "#F b\n#O0 phi\n\n");
}

}  // namespace
