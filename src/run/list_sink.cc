/*
 * Turns the callbacks for one scan into one tab-separated row. beginScan stores the number,
 * command and line and clears the rest, the line and point callbacks fill in the date and the
 * count, and endScan writes the row to the target's stream. beginRun has to come first, since it
 * directs the target to standard output and writes the titles. Notes on text lines go to the
 * message writer, apart from the table.
 */
#include "run/list_sink.h"

#include "text/chars.h"
#include "text/stretches.h"

namespace {

// The first line of the table.
constexpr std::string_view kListTitles = "scan\toccurrence\tpoints\tcommand\tdate\tline\n";

// A field of the table: no leading or trailing whitespace, no tab.
void appendField(BufferedWriter* out, std::string_view text) {
  // Each inner whitespace character becomes one blank, so "ascan\tth" gives "ascan th" and cannot
  // add a column.
  for (char c : trimSpace(text)) out->append(isSpace(c) ? ' ' : c);
}

}  // namespace

Status ListSink::beginRun() {
  Status s = target_.useStandardOutput();
  if (!s.isOk()) return s;
  target_.stream()->append(kListTitles);
  return Status::ok();
}

Status ListSink::beginScan(const ScanFound& scan) {
  // --last on an input read once: the row waits, held, for the next scan.
  if (target_.holdsEachScan()) {
    // scan is const and the call takes a pointer, so it gets a copy; the row itself uses
    // scan.number. The empty last argument passes no header text.
    int number = scan.number;
    Status s = target_.openScanOutput(scan.number, &number, {});
    if (!s.isOk()) return s;
  }
  number_ = scan.number;
  occurrence_ = scan.occurrence;
  lineNumber_ = scan.lineNumber;
  command_.assign(scan.command);
  date_.clear();
  dated_ = false;
  points_ = 0;
  textLineNotes_.beginScan(scan.number);
  return Status::ok();
}

Status ListSink::commentLine(std::string_view line) {
  // dated_ rather than an empty date_ marks the first date line as seen, so a first one without
  // text still wins over later ones. The size test guards line[1] and substr(2).
  if (!dated_ && line.size() >= 2 && line[1] == 'D') {
    date_.assign(line.substr(2));
    dated_ = true;
  }
  return Status::ok();
}

Status ListSink::textLine(std::string_view /*line*/) {
  textLineNotes_.count();
  return Status::ok();
}

Status ListSink::point(const Point& point) {
  // A point that carries no data line is left out of the count.
  if (point.hasDataLine) ++points_;
  return Status::ok();
}

Status ListSink::plainRun(const PlainRun& run) {
  // A run stands for many data lines at once; a run of 500 adds 500 here without any call of
  // point().
  points_ += run.lines;
  return Status::ok();
}

Status ListSink::endScan() {
  BufferedWriter* out = target_.stream();
  out->appendInt(number_);
  out->append('\t');
  out->appendInt(occurrence_);
  out->append('\t');
  out->appendInt(points_);
  out->append('\t');
  appendField(out, command_);
  out->append('\t');
  appendField(out, date_);
  out->append('\t');
  out->appendInt(lineNumber_);
  out->append('\n');
  textLineNotes_.endScan(&messages_);
  // The row may have failed to reach the output, so the write status is the scan's result.
  return target_.writeStatus();
}

bool ListSink::finishRun() { return textLineNotes_.finishRun(&messages_); }
