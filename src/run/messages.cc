#include "run/messages.h"

#include <cstring>

#include "io/compression.h"

void writeStatusLine(std::string_view inputName, const SelectionOptions& s, BufferedWriter* e) {
  e->append("Input file ");
  e->append(inputName);
  e->append("; extracting ");
  if (s.useScanList) {
    e->append("selected scans");
  } else if (s.scanFrom == kNoLowerBound && s.scanTo == kNoUpperBound) {
    e->append("all scans");
  } else if (s.scanFrom == kNoLowerBound) {
    e->append("scans upto ");
    e->appendInt(s.scanTo);
  } else if (s.scanTo == s.scanFrom) {
    e->append("only scan number ");
    e->appendInt(s.scanFrom);
  } else if (s.scanTo == kNoUpperBound) {
    e->append("scans from ");
    e->appendInt(s.scanFrom);
  } else {
    e->append("scans from ");
    e->appendInt(s.scanFrom);
    e->append(" to ");
    e->appendInt(s.scanTo);
  }
  if (s.commandFilter) {
    e->append(" containing ");
    e->append(*s.commandFilter);
  }
  e->append('\n');
}

void writeOpenProgress(int fileScanNumber, std::string_view fileName, BufferedWriter* e) {
  e->append('[');
  e->appendInt(fileScanNumber);
  e->append(" => ");
  e->append(fileName);
  e->append("] ");
}

void writeAppendProgress(std::string_view fileName, int scanNumber, BufferedWriter* e) {
  e->append('[');
  e->append(fileName);
  e->append(" += ");
  e->appendInt(scanNumber);
  e->append("] ");
}

void writeNumberingError(int scanNumber, int highestSeen, BufferedWriter* e) {
  e->append("\n\n*** SCAN NUMBERING ERROR IN SPEC FILE: scan ");
  e->appendInt(scanNumber);
  e->append(" is before ");
  e->appendInt(highestSeen);
  e->append(" (try option -i) ***\n\n");
}

void writeClosingMessage(const SelectionOptions& s, BufferedWriter* e) {
  e->append('\n');
  if (s.scanFrom == kNoLowerBound) {
    e->append("Uff, extraction completed. Have fun!\n");
  } else if (s.scanTo == s.scanFrom) {
    e->append("No problem to extract a single scan. Enjoy it!\n");
  } else {
    e->append("Grrr, enjoy the extraction.\n");
  }
}

namespace {

// "\nERROR: WHAT: REASON.\n", the reason as the system words the errno.
Status failure(const std::string& what, int error) {
  return Status::error("\nERROR: " + what + ": " + std::strerror(error) + ".\n");
}

}  // namespace

Status cannotOpenError(const std::string& path, int error) {
  return failure("Cannot open file " + path, error);
}

Status cannotReadError(const std::string& path, int error) {
  return failure("Cannot read file " + path, error);
}

Status cannotReadError(const std::string& path, const ReadFailure& failure) {
  if (failure.error != 0 || failure.decode == DecodeFailure::None) {
    return cannotReadError(path, failure.error);
  }
  std::string format(compressionName(failure.format));
  std::string reason;
  switch (failure.decode) {
    case DecodeFailure::None:
    case DecodeFailure::Damaged:
      reason = "the " + format + " data is damaged";
      break;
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
  return Status::error("\nERROR: Output file " + path + " is the input file.\n");
}

Status standardOutputIsInputError() {
  return Status::error("\nERROR: Standard output is the input file.\n");
}
