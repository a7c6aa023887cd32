#pragma once

// ScanSearch: finds the scans of a spec file, one after another, over an
// InputStream, without writing anything. Between scans it reads only the
// first word of each line (scan starts, motor-name rows), jumping over every
// other line; under -H (a FileHeaders given) it reads the lines between scans
// whole so that later file headers are found.
//
// For each "#S" line with a number it counts the scan in the tally (numbers
// met, their occurrences), tests the early stop (a number above the last one
// asked for) and the selection (-s, -f, -t, -r, -R, --scan, -T; --last
// through selectNothingBefore()). A selected scan's body is then the
// caller's to read (ScanBodyReader) or to pass over (skipBody()); the body
// of a scan that is not selected is passed over by the next call.
//
// The search starts a scan at a "#S" word that begins a line's first word
// or follows other words on the line, and reads its number as "%d" would
// (on the next line, too); a body ends at the rules of endsScanBody().

#include <functional>
#include <string_view>

#include "io/input_stream.h"
#include "output/file_headers.h"
#include "run/run_tally.h"
#include "run/scan_selection.h"

// A motor row met outside a scan body: "#O<row>" names the motors of row
// `row`, "#o<row>" gives their mnemonics. `text` is what follows on the line
// (a view valid only during the call).
struct MotorRow {
  int row = 0;
  bool mnemonics = false;
  std::string_view text;
};

// The motor row of a line that begins "#O" or "#o" and a row number, as a
// scan body or the first header holds it; false for any other line.
bool motorRowInLine(std::string_view line, MotorRow* row);

// A scan found by the search.
struct ScanFound {
  int number = 0;      // as on the "#S" line
  int occurrence = 0;  // how often this number has been met in the input, this time included
  // The rest of the "#S" line after the number, without a final CR. A view
  // into the input buffer, valid until the next reading call on the input.
  std::string_view command;
  // The line of the "#S" word (of its number, for a "#S" that ends the line
  // of a scan passed over), when the input counts lines
  // (InputStream::countLines()); otherwise 0.
  long long lineNumber = 0;
  // The offset in the input (InputStream::position()) of the "#S" word.
  long long offset = 0;
  bool selected = false;  // by number and command; never after lookPastStop()
};

class ScanSearch {
 public:
  enum class Result {
    Scan,  // *scan describes the scan found
    End,   // the end of the input
    Stop,  // the early stop (tally().stoppedAt), or after lookPastStop() the
           // first scan asked for (tally().askedForAfterStop)
  };
  using MotorRowHandler = std::function<void(const MotorRow&)>;

  // `input` and `selection` must outlive the search. `headers`, when not
  // null (-H), learns the first header (readFirstHeader()), the lines between
  // scans and the scan starts; it must outlive the search.
  ScanSearch(InputStream* input, const SelectionOptions& selection, FileHeaders* headers);

  // Called for every motor row met outside scan bodies (between scans and in
  // the first header), selected scans or not.
  void setMotorRowHandler(MotorRowHandler handler) { onMotorRow_ = std::move(handler); }

  // -H: reads the lines up to the first line on which the search starts a
  // scan (which stays in the input) into the headers as the first header
  // (FileHeaders::readFirst), handing its motor rows to the handler. True
  // when part of the header was left out (it runs past the copy limit).
  // REQUIRES: headers were given, and nothing has been read yet.
  bool readFirstHeader();

  // Searches on for the next scan. After a Stop, call it again only after
  // lookPastStop() (and not after a second Stop). REQUIRES: after a selected
  // scan, its body has been read to its end (ScanBodyReader) or skipBody()
  // was called.
  Result next(ScanFound* scan);

  // The selected scan just found will not be read: its body is passed over
  // as that of a scan not selected.
  void skipBody() { inSkippedBody_ = true; }

  // After the early stop: searches on (a regular input only, so that it
  // never waits) just to say why nothing was written: the scans found are
  // counted, never selected, and the first one asked for ends the search.
  void lookPastStop();

  // --last: no scan whose "#S" word stands before `offset` is selected.
  void selectNothingBefore(long long offset) { firstSelectable_ = offset; }

  // What the search met so far; scansWritten is the caller's to count.
  const RunTally& tally() const { return tally_; }
  void noteScanWritten() { ++tally_.scansWritten; }

 private:
  // Where the search goes on.
  enum class Step {
    AtLineStart,  // with the next line
    InLine,       // with the next word of the same line
    ScanWord,     // the rest of an unselected "#S" line was itself the word "#S"
  };
  // -H: moves through the lines between scans, handing them to the headers,
  // and through the bodies of scans that are not written, up to the next
  // line whose first word begins with "#S", "#O" or "#o". False at the end
  // of the input.
  bool passLinesToNextWord();
  // -H, inside a skipped body: passes over the whole lines at the front of
  // the buffer that begin with neither '#' nor whitespace. False when there
  // were none.
  bool passDataLinesOfSkippedBody();
  // Reads on to the next word "#S" that may start a scan, handing on the
  // motor rows met; sets *wordOffset to where it stands. False at the end of
  // the input.
  bool findScanWord(long long* wordOffset);
  // Moves to the next line whose first word begins with '#' (-H:
  // passLinesToNextWord()). False at the end of the input.
  bool passToNextHashLine();
  // `word` ("#O" or "#o" and more) has been read: hands on the motor row of
  // its line, if it is one, and moves past the line.
  void takeMotorRow(std::string_view word);
  // The number of a "#S" word has been read: counts the scan, tests the
  // early stop and the selection, and reads the rest of its line.
  Result startScan(int number, long long wordOffset, long long lineNumber, ScanFound* scan);
  // Counts a scan start; returns how often its number has been met now.
  int noteScanStarted(int number);

  InputStream& input_;
  const SelectionOptions& selection_;
  FileHeaders* const headers_;
  MotorRowHandler onMotorRow_;
  RunTally tally_;
  Step step_ = Step::AtLineStart;
  bool inSkippedBody_ = false;  // -H: the search is inside a scan that is not read
  long long firstSelectable_ = 0;
  long long scanWordOffset_ = 0;  // of the "#S" that ended the last line read (Step::ScanWord)
};
