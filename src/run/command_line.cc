#include "run/command_line.h"

#include <optional>
#include <string_view>

#include "run/help_texts.h"
#include "run/messages.h"
#include "run/version.h"
#include "text/number_scan.h"

namespace {

// clang-format off
constexpr OptionEntry kOptions[] = {
    {"-s", 1, true},  {"-r", 2, true},  {"-f", 1, true},  {"-t", 1, true},
    {"-R", 1, true},  {"-T", 1, true},  {"-1", 0, true},  {"-2", 0, true},
    {"-3", 0, true},  {"-4", 0, true},  {"-b", 1, true},  {"-S", 0, true},
    {"-B", 0, true},  {"-H", 0, true},  {"-#", 0, true},  {"-c", 1, true},
    {"-i", 0, true},  {"-Pn", 0, true}, {"-Py", 0, true}, {"-PMCADEV", 1, true},
    {"-Pr", 2, true}, {"-Pe", 1, true}, {"-Pa", 1, true}, {"-PI", 1, true},
    {"-P@A", 0, true}, {"-PR", 0, true}, {"-P0", 1, true}, {"-P1", 1, true},
    {"-PM", 1, true}, {"-v", 0, true},  {"-w", 1, true},  {"-L", 0, true},
    {"--help", 0, false},
    {"--version", 0, false},
    {"--list", 0, false},
    {"--csv", 0, false},
    {"--tsv", 0, false},
    {"--scan", 1, false},
    {"--last", 0, false},
};
// clang-format on

const OptionEntry* findOption(std::string_view name) {
  for (const OptionEntry& entry : kOptions) {
    if (entry.name == name) return &entry;
  }
  return nullptr;
}

// --help and --version, as any argument (the first of the two counts): the
// usage screen or the version line goes to standard output, flushed here, in
// place of the banner and of everything else. The run ends with 0, or with 1
// and the message when standard output cannot be written. nullopt: neither
// is among the arguments.
std::optional<CommandLineOutcome> answerHelpOrVersion(int argc, const char* const* argv,
                                                      BufferedWriter& errors,
                                                      BufferedWriter& output) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    if (a != "--help" && a != "--version") continue;
    output.append(a == "--help" ? kUsageText : kVersionText);
    if (int error = output.flush()) {
      errors.append(cannotWriteStandardOutputError(error).message());
      return CommandLineOutcome::Failed;
    }
    return CommandLineOutcome::Finished;
  }
  return std::nullopt;
}

class OptionReader {
 public:
  OptionReader(int argc, const char* const* argv, RunSettings* settings, BufferedWriter* errors,
               BufferedWriter* output)
      : argc_(argc), argv_(argv), s_(*settings), errors_(*errors), output_(*output) {}

  CommandLineOutcome run();

 private:
  CommandLineOutcome usage() {
    errors_.append(kUsageText);
    return CommandLineOutcome::Failed;
  }
  CommandLineOutcome wrongOption(std::string_view option) {
    errors_.append("ERROR: Wrong option ");
    errors_.append(option);
    errors_.append('\n');
    return CommandLineOutcome::Failed;
  }
  CommandLineOutcome licence() {
    errors_.append(kLicenceText);
    return CommandLineOutcome::Finished;
  }
  // False (after the message) when fewer than `count` arguments follow the
  // option at position i_.
  bool require(int count);
  std::string_view arg(int i) const { return argv_[i]; }
  // The next argument of the current option.
  std::string_view take() { return argv_[++i_]; }
  // The next argument as a whole number (optional blanks and sign, digits,
  // nothing else); false, after the message, when it is not one.
  bool takeInt(int* value);
  // The same for a real number (-P0, -P1).
  bool takeReal(double* value);
  // The next argument as a list of numbers and ranges; false, after the
  // message, when an item is neither.
  bool takeList(RangeList* list, std::string_view example);
  // "ERROR: Option OPT requires WHAT, not "TEXT".\n" for the argument just taken.
  void notANumber(std::string_view what);
  // Reads the option at i_ and its arguments; the outcome when the run ends there.
  std::optional<CommandLineOutcome> readOption(std::string_view option);
  // The input name, then the output name and extension (or --list) that
  // follow it; sets i_ to the first option. The outcome when the run ends
  // there (-L, the usage screen).
  std::optional<CommandLineOutcome> readNames();
  // After the last option: the settings that one option changes in another,
  // and the combinations refused.
  CommandLineOutcome settleOptions();

  // What reading one option of a group came to.
  enum class OptionRead {
    Done,    // read with its arguments
    Failed,  // after the message
    Other,   // an option of another group
  };
  // The groups of options: which scans (-s -f -t -r -R -T -S --scan --last),
  // the output files (-1 -2 -3 -4 -i -v --list), the text written (-c -# -H
  // -w -b -B --csv --tsv), which spectra in which layout (-Pn -Py -PMCADEV
  // -PR -P@A -Pe -PM) and what is done with their channels (-Pr -Pa -P0 -P1
  // -PI).
  OptionRead readSelectionOption(std::string_view option);
  OptionRead readOutputOption(std::string_view option);
  OptionRead readTextOption(std::string_view option);
  OptionRead readSpectrumOption(std::string_view option);
  OptionRead readChannelOption(std::string_view option);
  // The arguments of -r, -w and -PMCADEV; false after the message.
  bool takeScanRange();
  bool takeColumns();
  bool takeMcaDevice();

  int argc_;
  const char* const* argv_;
  RunSettings& s_;
  BufferedWriter& errors_;
  BufferedWriter& output_;
  int i_ = 0;
  int option_ = 0;  // position of the option being read
};

void OptionReader::notANumber(std::string_view what) {
  errors_.append("ERROR: Option ");
  errors_.append(arg(option_));
  errors_.append(" requires ");
  errors_.append(what);
  errors_.append(", not \"");
  errors_.append(arg(i_));
  errors_.append("\".\n");
}

bool OptionReader::takeInt(int* value) {
  if (wholeInt(take(), value)) return true;
  notANumber("a number");
  return false;
}

bool OptionReader::takeReal(double* value) {
  if (wholeReal(argv_[++i_], value)) return true;
  notANumber("a number");
  return false;
}

bool OptionReader::takeList(RangeList* list, std::string_view example) {
  if (parseRangeList(list, take())) return true;
  notANumber(example);
  return false;
}

bool OptionReader::require(int count) {
  if (argc_ - 1 - i_ >= count) return true;
  errors_.append("Hey, you! Option ");
  errors_.append(arg(i_));
  errors_.append(" requires ");
  errors_.appendInt(count);
  errors_.append(" argument");
  if (count > 1) errors_.append('s');
  errors_.append(".\n");
  return false;
}

CommandLineOutcome OptionReader::run() {
  if (auto answered = answerHelpOrVersion(argc_, argv_, errors_, output_)) return *answered;
  for (int i = 2; i < argc_; ++i) {
    if (arg(i) == "-v") s_.quiet = true;
  }
  if (!s_.quiet) errors_.append(kBanner);
  if (auto end = readNames()) return *end;
  for (; i_ < argc_; ++i_) {
    if (auto end = readOption(arg(i_))) return *end;
  }
  return settleOptions();
}

std::optional<CommandLineOutcome> OptionReader::readNames() {
  int count = argc_ - 1;
  if (count == 1 && arg(1) == "-L") return licence();
  if (count < 2) return usage();
  if (!arg(2).empty() && arg(2).front() == '-') {
    if (arg(2) == "-L") return licence();
    if (arg(2).size() > 1 && arg(2) != "--list") return usage();
  }

  s_.inputName = arg(1);
  i_ = 3;
  if (arg(2) == "--list") {
    // The listing takes the place of the output name.
    s_.listScans = true;
  } else if (s_.output.outputName = arg(2); s_.output.outputName == "-") {
    s_.output.toStandardOutput = true;
  } else if (argc_ > 3 && (arg(3).empty() || arg(3).front() != '-')) {
    s_.output.outputExtension = std::string(arg(3));
    i_ = 4;
  }
  return std::nullopt;
}

CommandLineOutcome OptionReader::settleOptions() {
  if (s_.listScans) {
    // A listing reads each selected scan the plain way: only the selection
    // options change it.
    s_.text = ScanTextOptions();
    s_.columns = ColumnSpec();
    s_.spectra = SpectrumOptions();
  } else if (s_.text.table != TableFormat::None) {
    if (s_.spectra.layout == SpectrumLayout::AtLines) {
      errors_.append("ERROR: Option -P@A writes spec files, not tables: it cannot go with ");
      errors_.append(s_.text.table == TableFormat::Csv ? "--csv" : "--tsv");
      errors_.append(".\n");
      return CommandLineOutcome::Failed;
    }
    // A table holds no comment line, so no copy of the file header either.
    s_.text.copyHeader = false;
  }
  // -PMCADEV all writes each block where it stood under -P@A, every
  // device's channels in turn on the data line in the column layout, and
  // each device's rows in turn in the row layout.
  if (s_.spectra.allDevices && s_.spectra.layout == SpectrumLayout::AtLines &&
      !s_.spectra.integrationList.intervals.empty()) {
    errors_.append(
        "ERROR: -PMCADEV all -P@A cannot go with -PI: its data line is written before the blocks "
        "that follow it; -Py -PMCADEV all sums every device's block.\n");
    return CommandLineOutcome::Failed;
  }
  return CommandLineOutcome::Proceed;
}

std::optional<CommandLineOutcome> OptionReader::readOption(std::string_view o) {
  option_ = i_;
  const OptionEntry* entry = findOption(o);
  if (entry == nullptr) return wrongOption(o);
  if (!require(entry->arguments)) return CommandLineOutcome::Failed;
  if (o == "-L") return licence();
  OptionRead read = readSelectionOption(o);
  if (read == OptionRead::Other) read = readOutputOption(o);
  if (read == OptionRead::Other) read = readTextOption(o);
  if (read == OptionRead::Other) read = readSpectrumOption(o);
  if (read == OptionRead::Other) read = readChannelOption(o);
  if (read == OptionRead::Failed) return CommandLineOutcome::Failed;
  if (read == OptionRead::Done) return std::nullopt;
  if (o == "--help" || o == "--version") return std::nullopt;  // those two were answered before
  return wrongOption(o);  // an entry of the table that no reader takes
}

OptionReader::OptionRead OptionReader::readSelectionOption(std::string_view o) {
  SelectionOptions& selection = s_.selection;
  if (o == "-s") {
    int scan;
    if (!takeInt(&scan)) return OptionRead::Failed;
    selection.scanFrom = selection.scanTo = selection.lastScan = scan;
  } else if (o == "-f") {
    int from;
    if (!takeInt(&from)) return OptionRead::Failed;
    selection.scanFrom = from;
    selection.lastScan = 0;
  } else if (o == "-t") {
    int to;
    if (!takeInt(&to)) return OptionRead::Failed;
    selection.scanTo = selection.lastScan = to;
  } else if (o == "-r") {
    if (!takeScanRange()) return OptionRead::Failed;
  } else if (o == "-R") {
    if (!takeList(&selection.scanList, "a list of scan numbers and ranges such as 1,5,8:12,30")) {
      return OptionRead::Failed;
    }
    selection.useScanList = true;
    selection.useScanKeys = false;
    selection.lastScan = rangeListMax(selection.scanList);
  } else if (o == "-T") {
    selection.commandFilter = std::string(take());
  } else if (o == "-S") {
    selection.readToEnd = true;
  } else if (o == "--scan") {
    if (!parseScanKeys(take(), &selection.scanKeys)) {
      notANumber("a list of scan keys such as 1.2,5,8:12");
      return OptionRead::Failed;
    }
    selection.useScanKeys = true;
    selection.useScanList = false;
    selection.lastScan = lastScanAskedFor(selection);
  } else if (o == "--last") {
    selection.lastScanOnly = true;
  } else {
    return OptionRead::Other;
  }
  return OptionRead::Done;
}

bool OptionReader::takeScanRange() {
  int from, to;
  if (!takeInt(&from) || !takeInt(&to)) return false;
  s_.selection.scanFrom = from;
  s_.selection.scanTo = to;
  if (from > to) {
    errors_.append("ERROR: Scan from > scan to, please revoke your idea.\n");
    return false;
  }
  s_.selection.lastScan = to;
  return true;
}

OptionReader::OptionRead OptionReader::readOutputOption(std::string_view o) {
  if (o == "-1") {
    s_.output.oneFile = true;
    s_.output.omitScanNumber = false;
  } else if (o == "-2") {
    s_.output.oneFile = true;
    s_.output.omitScanNumber = true;
  } else if (o == "-3") {
    s_.output.numberDigits = 3;
  } else if (o == "-4") {
    s_.output.numberDigits = 4;
  } else if (o == "-i") {
    s_.output.reindex = true;
  } else if (o == "-v") {
    s_.quiet = true;
  } else if (o == "--list") {
    s_.listScans = true;
  } else {
    return OptionRead::Other;
  }
  return OptionRead::Done;
}

OptionReader::OptionRead OptionReader::readTextOption(std::string_view o) {
  if (o == "-c") {
    s_.text.commentChars = std::string(take());
  } else if (o == "-#") {
    s_.text.writeComments = false;
  } else if (o == "-H") {
    s_.text.copyHeader = true;
  } else if (o == "-w") {
    if (!takeColumns()) return OptionRead::Failed;
  } else if (o == "-b") {
    if (!takeInt(&s_.text.blankEvery)) return OptionRead::Failed;
    if (s_.text.blankEvery < 0) s_.text.blankEvery = 0;
  } else if (o == "-B") {
    s_.text.blankBetweenScans = false;
  } else if (o == "--csv") {
    s_.text.table = TableFormat::Csv;
  } else if (o == "--tsv") {
    s_.text.table = TableFormat::Tsv;
  } else {
    return OptionRead::Other;
  }
  return OptionRead::Done;
}

bool OptionReader::takeColumns() {
  ColumnSpecError error = parseColumnSpec(take(), &s_.columns);
  if (error.kind == ColumnSpecError::Kind::BadRange) {
    output_.append("ERROR: not valid range: ");
    output_.append(error.entry);
    output_.append('\n');
    return false;
  }
  if (error.kind == ColumnSpecError::Kind::TooManyEntries) {
    errors_.append("ERROR: do you really want so many columns for output?\n");
    return false;
  }
  return true;
}

OptionReader::OptionRead OptionReader::readSpectrumOption(std::string_view o) {
  SpectrumOptions& spectra = s_.spectra;
  if (o == "-Pn") {
    spectra.writeSpectra = false;
    return OptionRead::Done;
  }
  if (o == "-PMCADEV") {
    if (!takeMcaDevice()) return OptionRead::Failed;
  } else if (o == "-PR") {
    spectra.layout = SpectrumLayout::Rows;
  } else if (o == "-P@A") {
    spectra.layout = SpectrumLayout::AtLines;
  } else if (o == "-Pe") {
    if (!takeInt(&spectra.everyNth)) return OptionRead::Failed;
    if (spectra.everyNth <= 0) spectra.everyNth = 1;
  } else if (o == "-PM") {
    spectra.mcaFilePrefix = std::string(take());
  } else if (o != "-Py") {
    return OptionRead::Other;
  }
  spectra.writeSpectra = true;
  return OptionRead::Done;
}

bool OptionReader::takeMcaDevice() {
  if (arg(i_ + 1) == "all") {
    ++i_;
    s_.spectra.allDevices = true;
    s_.spectra.mcaDevice = -1;
    return true;
  }
  s_.spectra.allDevices = false;
  if (!takeInt(&s_.spectra.mcaDevice)) return false;
  if (s_.spectra.mcaDevice < -1) s_.spectra.mcaDevice = -1;
  return true;
}

OptionReader::OptionRead OptionReader::readChannelOption(std::string_view o) {
  SpectrumOptions& spectra = s_.spectra;
  if (o == "-Pr") {
    if (!takeInt(&spectra.roiFrom) || !takeInt(&spectra.roiTo)) return OptionRead::Failed;
    spectra.writeSpectra = true;
  } else if (o == "-Pa") {
    if (!takeInt(&spectra.smoothWidth)) return OptionRead::Failed;
    spectra.writeSpectra = true;
  } else if (o == "-P0") {
    if (!takeReal(&spectra.beamChannel)) return OptionRead::Failed;
    spectra.useAngles = true;
  } else if (o == "-P1") {
    if (!takeReal(&spectra.channelsPerDegree)) return OptionRead::Failed;
    spectra.useAngles = true;
  } else if (o == "-PI") {
    if (!takeList(&spectra.integrationList,
                  "a list of channel numbers and ranges such as 100:400,255")) {
      return OptionRead::Failed;
    }
    spectra.writeSpectra = true;
  } else {
    return OptionRead::Other;
  }
  return OptionRead::Done;
}

}  // namespace

CommandLineOutcome readCommandLine(int argc, const char* const* argv, RunSettings* settings,
                                   BufferedWriter* errors, BufferedWriter* output) {
  return OptionReader(argc, argv, settings, errors, output).run();
}

std::span<const OptionEntry> optionTable() { return kOptions; }
