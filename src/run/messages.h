#pragma once

// The run's texts on the error stream: the status line, the progress
// entries, the numbering error, the closing message, and the wording of
// every failure to open, read or write a file (the io layer reports only the
// errno).

#include <string>
#include <string_view>

#include "base/status.h"
#include "io/buffered_writer.h"
#include "io/read_failure.h"
#include "run/run_tally.h"
#include "run/scan_selection.h"

// "Input file NAME; extracting ... [containing TEXT]\n".
void writeStatusLine(std::string_view inputName, const SelectionOptions& selection,
                     BufferedWriter* errors);

// "[FILENUMBER => NAME] " for a newly opened file.
void writeOpenProgress(int fileScanNumber, std::string_view fileName, BufferedWriter* errors);

// "[NAME += NUMBER] " for a scan appended to the one file.
void writeAppendProgress(std::string_view fileName, int scanNumber, BufferedWriter* errors);

// " <the file header of NAME runs past 64 MiB; -H copies its first 64 MiB>"
// ("a later file header" for one between scans): -H left part of it out
// (kHeaderCopyLimit).
void writeHeaderCutNote(std::string_view inputName, bool later, BufferedWriter* errors);

// The scan-numbering error of scan `scanNumber`, the `occurrence`-th scan
// of that number in the input, which follows scan `previousNumber`:
//   "\n\n*** SCAN NUMBERING ERROR IN SPEC FILE: scan 1 again, its 2nd
//    occurrence, after scan 5 (try option -i) ***\n\n"   (a repeat)
//   "... scan 3 after scan 5 (try option -i) ***\n\n"     (a drop)
void writeNumberingError(int scanNumber, int occurrence, int previousNumber,
                         BufferedWriter* errors);
// The count of the numbering errors not told:
//   "\n\n*** SCAN NUMBERING ERROR IN SPEC FILE: 12 more places where the scan
//    numbers go down or repeat; not shown (try option -i) ***\n"
void writeNumberingErrorCount(long long hidden, BufferedWriter* errors);

// The end of a run that wrote scans: the scans that -s, -r or -R named but
// the input does not hold, as "Not found in NAME: scans 26:30,45.\n" (also
// under -v; "before the reading stopped at scan M (-S reads the whole
// file)" when the early stop may have hidden them); unless `quiet`, the line
// end that closes the progress entries and the closing message chosen by
// the selection settings.
void writeRunEnd(std::string_view inputName, const SelectionOptions& selection, bool quiet,
                 const RunTally& tally, BufferedWriter* errors);

// The end of a run that wrote no scan (also under -v), in place of the
// closing message: "\nNothing extracted: " and why: the input holds no scan
// at all, the early stop came before a scan asked for, no scan asked for
// matches -T, or no scan has a number asked for.
void writeNothingExtracted(std::string_view inputName, const SelectionOptions& selection,
                           const RunTally& tally, BufferedWriter* errors);

// Fatal ends: "\nERROR: Cannot open file NAME: REASON.\n" and the like, the
// reason being the system's wording of `error`, the errno of the failed call.
Status cannotOpenError(const std::string& path, int error);
// --last on an input read once: the temporary file in `folder` that holds
// the scan read last could not be made or written (`error`).
Status cannotHoldScanError(const std::string& folder, int error);
Status cannotReadError(const std::string& path, int error);
// The same for a read that failed or data that could not be decoded: the
// reason is the system's wording of failure.error, or a short description
// of what is wrong with the compressed data.
Status cannotReadError(const std::string& path, const ReadFailure& failure);
Status cannotWriteError(const std::string& path, int error);
Status cannotWriteStandardOutputError(int error);
Status outputIsInputError(const std::string& path);
// An output file that is one of the -PM spectrum files the run reads.
Status outputIsSpectrumFileError(const std::string& path);
// Memory ran out during the run over `inputName`.
Status outOfMemoryError(const std::string& inputName);
Status standardOutputIsInputError();
