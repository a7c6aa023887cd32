#pragma once

// readCommandLine: turns the arguments into RunSettings. It writes the
// version banner (unless -v is among the arguments), and for the early ends
// (usage screen, licence notice, option errors, -w errors) their texts; it
// never exits itself. --help or --version among the arguments ends the run
// before all of that, with its text on standard output and no banner.

#include <span>
#include <string_view>

#include "io/buffered_writer.h"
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

// One option the program knows: its name, how many of the following
// arguments it consumes, and whether the usage screen shows it (the long
// options, beginning with "--", are documented only in the manual page).
struct OptionEntry {
  std::string_view name;
  int arguments;
  bool onUsageScreen;
};

// Every option readCommandLine accepts, in the order of the usage screen and
// then the long options. An argument in an option's place that is not here is
// "Wrong option"; one that is gets its arguments counted from here. The docs
// test checks the usage screen, the manual page and the bash completion
// against this table (tests/print_option_table.cc prints it).
std::span<const OptionEntry> optionTable();
