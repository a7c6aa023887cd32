#pragma once

// The whole program behind main(): reads the command line, runs the driver,
// writes a fatal message where it belongs, and returns the exit status
// (0 after a complete run or the licence notice, 1 otherwise).
int runScansift(int argc, const char* const* argv);
