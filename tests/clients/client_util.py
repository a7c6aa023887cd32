"""Helpers of the Python client tests (run by run_client_test.sh in $WORK)."""

import os
import subprocess
import sys


def fixture(name):
    """Path of a file under tests/fixtures."""
    return os.path.join(os.environ["FIXTURES"], name)


def scansift(*args):
    """Runs scansift (first on PATH) with args; returns its standard output
    as text. A non-zero exit status fails the test with its standard error."""
    run = subprocess.run(["scansift", *args], capture_output=True, text=True)
    if run.returncode != 0:
        sys.exit("FAIL: scansift %s exited with %d:\n%s"
                 % (" ".join(args), run.returncode, run.stderr))
    return run.stdout


def check(condition, message):
    """Fails the test with message unless condition holds."""
    if not condition:
        sys.exit("FAIL: " + message)
