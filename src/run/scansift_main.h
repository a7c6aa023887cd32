#pragma once

// The whole program behind main(): reads the command line, runs the driver,
// writes a fatal message, and returns the exit status. This is the one place
// where an exit status is made.
int runScansift(int argc, const char* const* argv);

// The exit statuses: scans were written (or the licence notice shown); an
// error (usage, option error, a file that cannot be opened, read or
// written, a fatal limit); a complete run that wrote no scan.
constexpr int kExitWritten = 0;
constexpr int kExitError = 1;
constexpr int kExitNothingMatched = 2;
