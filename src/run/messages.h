#pragma once

// The run's texts on the error stream: the status line, the progress
// entries, the numbering error and the closing message.

#include <string_view>

#include "io/output_file.h"
#include "run/run_settings.h"

// "Input file NAME; extracting ... [containing TEXT]\n".
void writeStatusLine(const RunSettings& settings, BufferedWriter* errors);

// "[FILENUMBER => NAME] " for a newly opened file.
void writeOpenProgress(int fileScanNumber, std::string_view fileName, BufferedWriter* errors);

// "[NAME += NUMBER] " for a scan appended to the one file.
void writeAppendProgress(std::string_view fileName, int scanNumber, BufferedWriter* errors);

// The scan-numbering error: `scanNumber` is not above `highestSeen`.
void writeNumberingError(int scanNumber, int highestSeen, BufferedWriter* errors);

// A line end, then the closing message chosen by the selection settings.
void writeClosingMessage(const RunSettings& settings, BufferedWriter* errors);
