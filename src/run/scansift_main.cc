#include "run/scansift_main.h"

#include <unistd.h>

#include <new>

#include "io/atomic_file.h"
#include "io/buffered_writer.h"
#include "run/command_line.h"
#include "run/driver.h"
#include "run/messages.h"
#include "text/isa.h"

int runScansift(int argc, const char* const* argv) {
  // The error stream is buffered in small pieces so that progress stays
  // visible without one write per entry. Failures to write it cannot be
  // reported anywhere and are ignored.
  BufferedWriter errors(4096);
  errors.attach(STDERR_FILENO);
  BufferedWriter output(4096);
  output.attach(STDOUT_FILENO);

  RunSettings settings;
  CommandLineOutcome outcome = readCommandLine(argc, argv, &settings, &errors, &output);
  (void)output.flush();
  if (outcome != CommandLineOutcome::Proceed) {
    (void)errors.flush();
    return outcome == CommandLineOutcome::Finished ? kExitWritten : kExitError;
  }

  // An interrupted run removes its temporary files (io/atomic_file.h).
  TemporaryCleanup cleanup;
  Status result;
  bool wroteScans = false;
  // A refused SCANSIFT_ISA ends the run before any kernel is used.
  if (const IsaChoice& isa = processIsaChoice(); !isa.error.empty()) {
    result = Status::error(isa.error);
  } else {
    try {
      Driver driver(settings, &errors);
      result = driver.run();
      wroteScans = driver.tally().scansWritten > 0;
    } catch (const std::bad_alloc&) {
      // The driver is gone: the file being written was dropped, the files
      // completed before stay.
      result = outOfMemoryError(settings.inputName);
    }
  }
  if (!result.isOk()) errors.append(result.message());
  (void)errors.flush();
  if (!result.isOk()) return kExitError;
  return wroteScans ? kExitWritten : kExitNothingMatched;
}
