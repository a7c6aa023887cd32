/*
 * Words what a run tells its user, in two forms. The write functions append progress, notes and
 * summaries to a writer the caller passes in, while the functions ending in Error return a Status
 * that carries a finished text for the caller to deal with. The end-of-run messages compare the
 * selection options with the run's tally to say what was asked for and not found. Nothing is kept
 * between calls, so the line breaks at the start and end of each text must fit what was written
 * before it.
 */
#include "run/messages.h"

#include <cstring>
#include <utility>
#include <vector>

#include "io/compression.h"
#include "output/file_headers.h"
#include "spectra/spectrum_reader.h"

// The tests run from the most specific selection to the plain range, so a last-scan, list or key
// selection hides any range values. The range branches depend on their order too: each
// dereferences an end only after earlier branches have ruled out its absence. Ends 20 and 22 give
// "scans from 20 to 22", both ends 10 give "only scan number 10".
void writeStatusLine(std::string_view inputName, const SelectionOptions& s, BufferedWriter* e) {
  e->append("Input file ");
  e->append(inputName);
  e->append("; extracting ");
  if (s.lastScanOnly) {
    e->append("the last scan");
  } else if (s.useScanList || s.useScanKeys) {
    e->append("selected scans");
  } else if (!s.scanFrom && !s.scanTo) {
    e->append("all scans");
  } else if (!s.scanFrom) {
    e->append("scans upto ");
    e->appendInt(*s.scanTo);
  } else if (s.scanTo == s.scanFrom) {
    e->append("only scan number ");
    e->appendInt(*s.scanFrom);
  } else if (!s.scanTo) {
    e->append("scans from ");
    e->appendInt(*s.scanFrom);
  } else {
    e->append("scans from ");
    e->appendInt(*s.scanFrom);
    e->append(" to ");
    e->appendInt(*s.scanTo);
  }
  // The filter is added to whichever phrase was chosen, as in "scans from 20 to 22 containing
  // ascan".
  if (s.commandFilter) {
    e->append(" containing ");
    e->append(*s.commandFilter);
  }
  e->append('\n');
}

// Writes an entry such as "[1 => out01] ". It ends in a blank and not a line break, so entries
// follow each other on one line until writeRunEnd ends it.
void writeOpenProgress(int fileScanNumber, std::string_view fileName, BufferedWriter* e) {
  e->append('[');
  e->appendInt(fileScanNumber);
  e->append(" => ");
  e->append(fileName);
  e->append("] ");
}

// The counterpart for a scan added to a file already named, as in "[out += 7] ", with the same
// trailing blank.
void writeAppendProgress(std::string_view fileName, int scanNumber, BufferedWriter* e) {
  e->append('[');
  e->append(fileName);
  e->append(" += ");
  e->appendInt(scanNumber);
  e->append("] ");
}

void writeHeaderCutNote(std::string_view inputName, bool later, BufferedWriter* e) {
  // The limit is spelled out as "64 MiB" in the text below, so changing the constant stops the
  // build here until the wording is changed with it.
  static_assert(kHeaderCopyLimit == size_t{64} << 20, "the note names the limit");
  e->append(later ? " <a later file header of " : " <the file header of ");
  e->append(inputName);
  e->append(" runs past 64 MiB; -H copies its first 64 MiB>");
}

namespace {

// "1st", "2nd", "3rd", "4th", ..., "11th", "12th", "13th", "21st".
void appendOrdinal(int n, BufferedWriter* e) {
  e->appendInt(n);
  const int lastTwo = n % 100;
  const int last = n % 10;
  // The teens are tested first because their last digit would mislead: 111 has lastTwo 11 and
  // gives "111th", while 21 has lastTwo 21 and last 1 and gives "21st".
  if (lastTwo >= 11 && lastTwo <= 13) {
    e->append("th");
  } else {
    e->append(last == 1 ? "st" : last == 2 ? "nd" : last == 3 ? "rd" : "th");
  }
}

}  // namespace

void writeNumberingError(int scanNumber, int occurrence, int previousNumber, BufferedWriter* e) {
  e->append("\n\n*** SCAN NUMBERING ERROR IN SPEC FILE: scan ");
  e->appendInt(scanNumber);
  // An occurrence of 1 drops the middle part, giving "scan 3 after scan 5"; an occurrence of 2
  // gives "scan 3 again, its 2nd occurrence, after scan 5". The line breaks on both sides set the
  // message apart from the progress entries.
  if (occurrence > 1) {
    e->append(" again, its ");
    appendOrdinal(occurrence, e);
    e->append(" occurrence,");
  }
  e->append(" after scan ");
  e->appendInt(previousNumber);
  e->append(" (try option -i) ***\n\n");
}

// Only a count of exactly 1 takes the singular. Zero is not filtered out here, so the caller
// decides whether there is anything to report.
void writeNumberingErrorCount(long long hidden, BufferedWriter* e) {
  e->append("\n\n*** SCAN NUMBERING ERROR IN SPEC FILE: ");
  e->appendInt(hidden);
  e->append(hidden == 1 ? " more place where the scan numbers go down or repeat"
                        : " more places where the scan numbers go down or repeat");
  e->append("; not shown (try option -i) ***\n");
}

namespace {

void appendClosingMessage(const SelectionOptions& s, BufferedWriter* e) {
  // A selection with only an upper end counts as a general extraction here, since the lower end
  // alone is tested. The second test can then be true only when both ends are set and equal; a
  // lower end without an upper one falls through to the last text.
  if (!s.scanFrom) {
    e->append("Uff, extraction completed. Have fun!\n");
  } else if (s.scanTo == s.scanFrom) {
    e->append("No problem to extract a single scan. Enjoy it!\n");
  } else {
    e->append("Grrr, enjoy the extraction.\n");
  }
}

// Intervals as a -R list: "26:30,45".
void appendIntervals(const std::vector<Interval>& intervals, BufferedWriter* e) {
  for (size_t i = 0; i < intervals.size(); ++i) {
    if (i > 0) e->append(',');
    e->appendInt(intervals[i].lower);
    // An interval of one number is written without a colon, so 45 to 45 becomes "45". An empty
    // list writes nothing.
    if (intervals[i].upper != intervals[i].lower) {
      e->append(':');
      e->appendInt(intervals[i].upper);
    }
  }
}

// At most this many ranges of missing scans are named.
constexpr size_t kMostMissingRanges = 20;

// What the selection asks for, after "no ": "scan 99", "scan from 20 to 22",
// "scan from 90 on", "scan up to 3", "scan of the list 1,5,8:12".
void appendAskedFor(const SelectionOptions& s, BufferedWriter* e) {
  // Keys and lists are tested before the range, in that order, so the words name the selection
  // that takes precedence.
  if (s.useScanKeys) {
    e->append("scan of the keys ");
    for (size_t i = 0; i < s.scanKeys.size(); ++i) {
      if (i > 0) e->append(',');
      appendIntervals({s.scanKeys[i].numbers}, e);
      // Occurrence 0 means that the key names no particular occurrence, so no suffix is written:
      // number 5 with occurrence 2 gives "5.2", with occurrence 0 just "5".
      if (s.scanKeys[i].occurrence != 0) {
        e->append('.');
        e->appendInt(s.scanKeys[i].occurrence);
      }
    }
  } else if (s.useScanList) {
    e->append("scan of the list ");
    appendIntervals(s.scanList.intervals, e);
  } else if (!s.scanFrom && !s.scanTo) {
    e->append("scan");
  } else if (s.scanFrom == s.scanTo) {
    e->append("scan ");
    // Two absent ends also compare equal, but the branch before has taken that case, so the
    // dereference has a value.
    e->appendInt(*s.scanFrom);
  } else if (!s.scanTo) {
    e->append("scan from ");
    e->appendInt(*s.scanFrom);
    e->append(" on");
  } else if (!s.scanFrom) {
    e->append("scan up to ");
    e->appendInt(*s.scanTo);
  } else {
    e->append("scan from ");
    e->appendInt(*s.scanFrom);
    e->append(" to ");
    e->appendInt(*s.scanTo);
  }
}

// --scan keys whose number was met, but not as often as the key says.
std::vector<ScanKeyItem> keysMetTooRarely(const SelectionOptions& s,
                                          const ScanNumberCounts& numbersMet) {
  std::vector<ScanKeyItem> shortKeys;
  if (!s.useScanKeys) return shortKeys;
  for (const ScanKeyItem& key : s.scanKeys) {
    // A key without an occurrence counts as 0 met and so never passes the test below. For key 5.3
    // with scan 5 met twice, 0 < 2 < 3 holds and the key is reported; key 5.2 is satisfied. A
    // number never met is left out here, as this list is for numbers met too few times.
    int met = key.occurrence == 0 ? 0 : numbersMet.count(key.numbers.lower);
    if (met > 0 && met < key.occurrence) shortKeys.push_back(key);
  }
  return shortKeys;
}

// "Not found in NAME[ before the reading stopped ...]: scan[s] LIST.\n" for
// the numbers and keys asked for that were not met; at least one of the two
// is not empty.
void appendNotFound(std::string_view inputName, const RunTally& tally,
                    std::vector<Interval> missing, const std::vector<ScanKeyItem>& shortKeys,
                    BufferedWriter* e) {
  e->append("Not found in ");
  e->append(inputName);
  if (tally.stoppedAt) {
    e->append(" before the reading stopped at scan ");
    e->appendInt(*tally.stoppedAt);
    e->append(" (-S reads the whole file)");
  }
  e->append(": scan");
  // The plural is used for more than one entry and also for a single entry that is a range, so 4:6
  // alone gives "scans 4:6". The emptiness test has to stay before missing[0], because the only
  // entry may be a short key.
  if (missing.size() + shortKeys.size() > 1 ||
      (!missing.empty() && missing[0].lower != missing[0].upper)) {
    e->append('s');
  }
  e->append(' ');
  // The flag must be set before the list is cut. With 21 ranges the first 20 are written, followed
  // by " and more". The list was passed by value, so cutting it touches nothing of the caller's.
  bool more = missing.size() > kMostMissingRanges;
  if (more) missing.resize(kMostMissingRanges);
  appendIntervals(missing, e);
  if (more) e->append(" and more");
  for (size_t i = 0; i < shortKeys.size(); ++i) {
    // A comma is needed before the first key only when ranges precede it: missing 7 and short key
    // 5.3 give "scans 7,5.3.".
    if (i > 0 || !missing.empty()) e->append(',');
    e->appendInt(shortKeys[i].numbers.lower);
    e->append('.');
    e->appendInt(shortKeys[i].occurrence);
  }
  e->append(".\n");
}

}  // namespace

// Numbers and keys not found are reported even in a quiet run; the note on spectrum blocks and the
// closing words are not. The line break before the report comes from one of two places, the first
// line here or the quiet branch, so exactly one is written in either mode.
void writeRunEnd(std::string_view inputName, const SelectionOptions& s, bool quiet,
                 const RunTally& tally, BufferedWriter* e) {
  if (!quiet) e->append('\n');
  RangeList named = namedScanNumbers(s);
  std::vector<Interval> missing = uncountedNumbers(named, tally.numbersMet, kMostMissingRanges);
  std::vector<ScanKeyItem> shortKeys = keysMetTooRarely(s, tally.numbersMet);
  if (!missing.empty() || !shortKeys.empty()) {
    if (quiet) e->append('\n');
    appendNotFound(inputName, tally, std::move(missing), shortKeys, e);
  }
  if (!quiet) {
    appendBlocksNotWrittenNote(tally.spectrumBlocksNotWritten, tally.spectraOn, e);
    appendClosingMessage(s, e);
  }
}

// Gives one reason, the first that fits, and returns. The order matters: an input without scans
// has to be ruled out before the later texts speak of its scan numbers, and an early stop is
// considered before blaming the selection.
void writeNothingExtracted(std::string_view inputName, const SelectionOptions& s,
                           const RunTally& tally, BufferedWriter* e) {
  e->append("\nNothing extracted: ");
  if (tally.scansStarted == 0) {
    e->append(inputName);
    e->append(
        " holds no scan (no \"#S\" line with a scan number); it may not be a spec file, or may "
        "be compressed in a form scansift does not read.\n");
    return;
  }
  // A stop is given as the reason in two cases: a wanted scan is known to come later, or the input
  // past the stop was not looked at. If it was looked at and held nothing wanted, the stop made no
  // difference and the reasons below are tried.
  if (tally.stoppedAt && (tally.askedForAfterStop || !tally.lookedPastStop)) {
    e->append("the reading stopped at scan ");
    e->appendInt(*tally.stoppedAt);
    e->append(", which is above the last scan asked for (");
    e->appendInt(s.lastScan);
    if (tally.askedForAfterStop) {
      e->append("), but the scan numbers of ");
      e->append(inputName);
      e->append(" go down after it and scan ");
      e->appendInt(*tally.askedForAfterStop);
      e->append(" comes later; -S reads the whole file.\n");
    } else {
      e->append("); if the scan numbers go down later in the input, -S reads all of it.\n");
    }
    return;
  }
  if (s.lastScanOnly) {
    e->append("the last scan of ");
    e->append(inputName);
    e->append(" is not among those asked for (--last).\n");
    return;
  }
  // Some scan number did fit the selection, so the command filter is what left the result empty.
  if (tally.numberAskedFor && s.commandFilter) {
    e->append("no scan asked for has \"");
    e->append(*s.commandFilter);
    e->append("\" in its command (-T).\n");
    return;
  }
  e->append(inputName);
  e->append(" has no ");
  appendAskedFor(s, e);
  // With one distinct number the text reads "(its scans are numbered 7)", otherwise "(its scan
  // numbers run from 1 to 40)". Both forms share the highest number written after the branches.
  if (tally.lowestNumber == tally.highestNumber) {
    e->append(" (its scans are numbered ");
  } else {
    e->append(" (its scan numbers run from ");
    e->appendInt(tally.lowestNumber);
    e->append(" to ");
  }
  e->appendInt(tally.highestNumber);
  e->append(").\n");
}

namespace {

// "\nERROR: WHAT: REASON.\n", the reason as the system words the errno.
Status failure(const std::string& what, int error) {
  // The error number is a parameter because errno can be changed by any later library call, so
  // callers must save it at the point of failure. The system's words are copied into the new
  // string at once, as strerror may reuse its buffer.
  return Status::error("\nERROR: " + what + ": " + std::strerror(error) + ".\n");
}

}  // namespace

Status cannotHoldScanError(const std::string& folder, int error) {
  return failure(
      "Cannot write a temporary file in " + folder + " to hold the last scan read (--last)", error);
}

Status cannotOpenError(const std::string& path, int error) {
  return failure("Cannot open file " + path, error);
}

Status cannotReadError(const std::string& path, int error) {
  return failure("Cannot read file " + path, error);
}

Status cannotReadError(const std::string& path, const ReadFailure& failure) {
  // A system error takes precedence over a decoding failure. The parameter hides the helper
  // function failure() in this scope, which is why the other overload is called instead.
  if (failure.error != 0 || failure.decode == DecodeFailure::None) {
    return cannotReadError(path, failure.error);
  }
  // compressionName's result is made a std::string so that it can be joined with + below.
  std::string format(compressionName(failure.format));
  std::string reason;
  // There is no default label, so compilers that check enum switches can point out a new
  // DecodeFailure value. None is listed only for completeness, as the test above has already
  // returned for it.
  switch (failure.decode) {
    case DecodeFailure::None:
    case DecodeFailure::Damaged: reason = "the " + format + " data is damaged"; break;
    case DecodeFailure::CutShort:
      reason = "the " + format + " data is cut short (the file ends inside a compressed stream)";
      break;
    case DecodeFailure::TrailingData:
      reason = "the " + format + " data is followed by bytes that are not " + format + " data";
      break;
    case DecodeFailure::Unsupported:
      reason = "the " + format + " data needs a feature or more memory than this scansift has";
      break;
    case DecodeFailure::NotBuiltIn:
      reason = "it is compressed with " + format + ", and this scansift was built without " +
               std::string(compressionLibrary(failure.format));
      break;
  }
  return Status::error("\nERROR: Cannot read file " + path + ": " + reason + ".\n");
}

Status cannotWriteError(const std::string& path, int error) {
  return failure("Cannot write file " + path, error);
}

Status cannotWriteStandardOutputError(int error) {
  return failure("Cannot write to standard output", error);
}

Status outputIsInputError(const std::string& path) {
  // No system call failed here, so the text carries no system reason and does not go through
  // failure().
  return Status::error("\nERROR: Output file " + path + " is the input file.\n");
}

Status outputIsSpectrumFileError(const std::string& path) {
  // Worded apart from the error above so that the user learns the clash is with a spectrum file
  // and not with the main input.
  return Status::error("\nERROR: Output file " + path +
                       " is an input file (a spectrum file of -PM).\n");
}

Status outOfMemoryError(const std::string& inputName) {
  return Status::error("\nERROR: Out of memory while reading " + inputName + ".\n");
}

Status standardOutputIsInputError() {
  return Status::error("\nERROR: Standard output is the input file.\n");
}
