// Prints the option table of readCommandLine (run/command_line.h), one option
// a line: its name, the number of arguments it takes, and "usage" or "long"
// (shown on the usage screen or not). docs.options_match_usage checks the
// usage screen, the manual page and the bash completion against it.

#include <cstdio>

#include "run/command_line.h"

int main() {
  for (const OptionEntry& entry : optionTable()) {
    std::printf("%.*s %d %s\n", static_cast<int>(entry.name.size()), entry.name.data(),
                entry.arguments, entry.onUsageScreen ? "usage" : "long");
  }
  return 0;
}
