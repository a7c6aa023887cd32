#pragma once

// readCommandLine: turns the arguments into RunSettings. It writes the
// version banner (unless -v is among the arguments), and for the early ends
// (usage screen, licence notice, option errors, -w errors) their texts; it
// never exits itself. --help or --version among the arguments ends the run
// before all of that, with its text on standard output and no banner.

#include "io/output_file.h"
#include "run/run_settings.h"

struct CommandLineOutcome {
  bool proceed = true;  // false: the run ends here with exitStatus
  int exitStatus = 0;
};

// Fills *settings from argv[1..argc-1]. Banner, usage, licence and option
// errors go to `errors`; the one -w message meant for standard output goes
// to `output`. Both writers are flushed by the caller.
CommandLineOutcome readCommandLine(int argc, const char* const* argv, RunSettings* settings,
                                   BufferedWriter* errors, BufferedWriter* output);
