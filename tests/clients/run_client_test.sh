#!/bin/sh
# Runs one client test: run_client_test.sh CLIENT SCRIPT [ARG...]
#
# CLIENT names the program the test needs (gnuplot, numpy or silx); SCRIPT is
# a .sh file (run by sh) or a .py file (run by $SCANSIFT_PYTHON), given the
# ARGs. CMake sets
# the environment: SCANSIFT_BIN (the built binary), FIXTURES (tests/fixtures),
# SCANSIFT_PYTHON (the interpreter that has the Debian python3-* packages) and
# WORK (a directory of this test's own, emptied here).
#
# The script runs in $WORK with the binary's directory first on PATH, so its
# commands read as a user types them. A missing client gives exit status 77,
# which ctest reports as skipped, unless CI is set: in CI the clients are
# installed and a missing one is a failure.
set -eu

client=$1
script=$2
shift 2

have_client() {
  case $client in
    gnuplot) command -v gnuplot >/dev/null 2>&1 ;;
    numpy) "$SCANSIFT_PYTHON" -c 'import numpy' >/dev/null 2>&1 ;;
    silx) "$SCANSIFT_PYTHON" -c 'import numpy, silx.io.specfile' >/dev/null 2>&1 ;;
    *) echo "run_client_test.sh: unknown client '$client'" >&2; exit 2 ;;
  esac
}

if ! have_client; then
  case $client in
    gnuplot) what="gnuplot (Debian package gnuplot-nox)" ;;
    numpy) what="numpy for $SCANSIFT_PYTHON (Debian package python3-numpy)" ;;
    silx) what="silx for $SCANSIFT_PYTHON (Debian packages python3-numpy, python3-silx)" ;;
  esac
  if [ -n "${CI:-}" ]; then
    echo "FAIL: $what is not installed, and CI is set: the client tests must run in CI." >&2
    exit 1
  fi
  echo "SKIP: $what is not installed; install it to run this test." >&2
  exit 77
fi

rm -rf "$WORK"
mkdir -p "$WORK"
cd "$WORK"
PATH=$(dirname "$SCANSIFT_BIN"):$PATH
export PATH

case $script in
  *.py) exec "$SCANSIFT_PYTHON" "$script" "$@" ;;
  *) exec sh "$script" "$@" ;;
esac
