#pragma once

// RunSettings: everything the command line says. Each subsystem declares the
// options it consumes next to its own code; this record composes them with
// the run's own (input, selection, output naming, -v). It is filled once by
// readCommandLine() and then only read: the driver hands each subsystem its
// own part.

#include <string>

#include "columns/column_spec.h"
#include "output/scan_text_options.h"
#include "run/output_target.h"
#include "run/scan_selection.h"
#include "spectra/spectrum_options.h"

struct RunSettings {
  std::string inputName;
  OutputOptions output;
  SelectionOptions selection;
  ScanTextOptions text;
  ColumnSpec columns;
  SpectrumOptions spectra;
  bool quiet = false;  // -v
  // --list: a table of the selected scans goes to standard output instead
  // of the scans themselves; only the selection options take effect.
  bool listScans = false;
};
