#pragma once

// The rules that tell what a line of a spec file is, in one place: what
// starts a scan, what ends a scan body, what starts a file header, motor
// rows, device announcements, spectrum name announcements, label lines and
// data lines. doc/file_format.md describes the format they read.
//
// Every predicate takes one line without its line feed or final CR (or, where
// said, a part of one), looks at nothing else, allocates nothing and never
// fails: a line that does not fit a rule is simply not that kind of line.

#include <string_view>

// "#S" and a number: whitespace on the same line, then an optional sign and
// decimal digits whose value fits an int, read as "%d" reads it (the number
// may run straight into the command: "#S 12abc" is scan 12). `rest` is what
// follows the word "#S" on its line.
bool scanNumberFollows(std::string_view rest);

// Scan starts. The search between scans reads words, not lines: at a line
// whose first word begins with "#S" (mayStartScan) it reads on word by word,
// and a word "#S" followed by a number that fits an int (line ends passed
// over) starts a scan; a longer word ("#S12", a junk word of any length) or
// an "#S" without such a number starts none, and the search goes on with the
// next word. Inside a scan body only a line that surely starts a scan ends
// the body (startsScan); the other lines that begin with "#S" stay comment
// lines of the body. The -H copy of the first file header ends at the first
// line on which the search starts a scan (searchStartsScanOn), so that the
// same scans are written with -H as without.
//
// The first word (blanks before it allowed) begins with "#S": the search
// reads the line word by word.
bool mayStartScan(std::string_view line);

// The search, reading the words of `line`, starts a scan on it: the words up
// to some word "#S" all begin with "#S", and a number follows that "#S" on
// the line ("#S 1 a", "  #S\t2", "#S12 #S 3 b", "#S #S 4"). A line whose last
// word is a lone "#S" is not taken: the search would read the number from the
// next line, a case this test of one line leaves to the header.
bool searchStartsScanOn(std::string_view line);

// A line that starts a scan for certain: its first word is "#S", and a number
// follows on the same line (scanNumberFollows). "#S12", a lone "#S" or
// "#S abc" are no such line.
bool startsScan(std::string_view line);

// A line that starts a new file header: "#F" or "#E" at the start of the line
// (whatever follows the letter).
bool startsFileHeader(std::string_view line);

// A non-empty line that ends a scan body and belongs to what follows: one that
// starts a scan or a file header. An empty line also ends a scan body; it
// belongs to the scan and is consumed with it.
bool endsScanBody(std::string_view line);

// The row number after the letter of an "#O", "#o" or "#P" line, from the
// bytes after that letter: one or two decimal digits (a third is not read:
// "#O123" is row 12). False when the first byte is not a digit; then the line
// is no motor row. *digits receives 1 or 2.
bool readMotorRow(std::string_view afterLetter, int* row, int* digits);

// A motor row with the given letter: "#O" (motor names), "#o" (mnemonics) or
// "#P" (positions) at the start of the line, then readMotorRow.
bool motorRow(std::string_view line, char letter, int* row, int* digits);

// "#O" and a digit at the start of the line: a motor name row, the mark of a
// later file header that has no "#F" line.
bool startsMotorNameRow(std::string_view line);

// A device announcement of the scan header, naming the device whose blocks
// follow in each point: "#@MCADEV n" (one or two digits after the blank, the
// first taken as a digit whatever it is) or Sardana's "#@DET_n NAME" (decimal
// digits, then a blank or the end of the line; no digit is added once the
// value reaches 10^8).
bool deviceAnnouncement(std::string_view line, int* device);

// A channel-format word: an optional '%', decimal digits, 'C' ("%25C", "16C").
bool isChannelFormat(std::string_view word);

// "#@NAME FORMAT": a header line that announces spectrum lines beginning with
// "@NAME" and a blank. NAME is the word after "#@" (not empty); FORMAT, after
// blanks or tabs, a channel-format word. *name views `line`. "#@A %16C" is an
// announcement too; callers that read "@A" lines anyway pass over it.
bool spectrumNameAnnouncement(std::string_view line, std::string_view* name);

// "#L" at the start of the line: the column labels of the data lines.
bool isLabelLine(std::string_view line);

// A data line: its first word (after blanks) is a number as strtod reads it
// (optional sign; digits with an optional '.' and digits, or '.' and digits;
// an optional exponent; a hexadecimal number, "0x1A", "0x1.8p3"; or "nan",
// "inf", "infinity" in any case, "nan" also with a parenthesised tail), or
// "None", which Bluesky writes for a missing value. The word must end there:
// "12abc" or "infinite" is no number word. Runs on every line of a scan
// body: a few byte tests, no allocation.
bool isDataLine(std::string_view line);
