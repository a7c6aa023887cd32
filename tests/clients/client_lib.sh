# Helpers for the gnuplot tests; sourced by their scripts, which run in $WORK.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# run_gnuplot SCRIPT: gnuplot must succeed and write nothing to standard
# error, since its warnings (a data file without valid points, a mesh with
# a single isoline) still end with status 0.
run_gnuplot() {
  if ! gnuplot "$1" 2>gnuplot.err; then
    cat gnuplot.err >&2
    fail "gnuplot $1 failed"
  fi
  if [ -s gnuplot.err ]; then
    cat gnuplot.err >&2
    fail "gnuplot $1 wrote to standard error"
  fi
}

# table_points TABLE N: the points of a gnuplot 'set table' file, the first
# N values of each, with one empty line between curves or isolines.
table_points() {
  awk -v n="$2" '
    /^#/ { next }
    NF == 0 { if (seen) gap = 1; next }
    { if (gap) print ""; gap = 0; seen = 1
      line = $1; for (i = 2; i <= n; i++) line = line " " $i; print line }' "$1"
}

# expect_same EXPECTED ACTUAL WHAT: the two files must be equal.
expect_same() {
  if ! diff -u "$1" "$2" >&2; then
    fail "$3: gnuplot read other values than expected (diff above: - expected, + read)"
  fi
}
