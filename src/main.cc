/*
 * Passes the process arguments to runScansift; its result becomes the exit status.
 */
#include "run/scansift_main.h"

int main(int argc, char** argv) { return runScansift(argc, argv); }
