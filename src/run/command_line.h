#pragma once

// readCommandLine: turns the arguments into RunSettings. It writes the
// version banner (unless -v is among the arguments), and for the early ends
// (usage screen, licence notice, option errors, -w errors) their texts; it
// never exits itself. --help or --version among the arguments ends the run
// before all of that, with its text on standard output and no banner.

#include "io/output_file.h"
#include "run/run_settings.h"

enum class CommandLineOutcome {
  Proceed,   // the settings are filled: run
  Finished,  // the licence notice, --help or --version was shown: the run ends, successfully
  Failed,    // the usage screen or an option error was shown: the run ends, failed
};

// Fills *settings from argv[1..argc-1]. Banner, usage, licence and option
// errors go to `errors`; the one -w message meant for standard output goes
// to `output`. Both writers are flushed by the caller.
CommandLineOutcome readCommandLine(int argc, const char* const* argv, RunSettings* settings,
                                   BufferedWriter* errors, BufferedWriter* output);
