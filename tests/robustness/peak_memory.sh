#!/bin/bash
# Peak resident memory of scansift on a small and a large generated input,
# per output mode: it must not grow with the input (the buffers are fixed
# once the longest line is known; -H holds only the first file header).
#
#   peak_memory.sh SCANSIFT MAKE_INPUT TIMEIT [SMALL [LARGE]]
# SMALL and LARGE (default 100M and 2G) are make_input sizes. Prints a table
# of peak RSS in KiB; fails when a mode needs more than SLACK_KIB (default
# 2048) more on the large input than on the small one. Exit status 77
# (skipped) when the temporary folder lacks the room.
set -euo pipefail
export LC_ALL=C
scansift=$(realpath "$1")
make_input=$(realpath "$2")
timeit=$(realpath "$3")
small=${4:-100M}
large=${5:-2G}
slack=${SLACK_KIB:-2048}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/scansift-memory-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

need_kib=$(( ($(numfmt --from=iec "$small") + $(numfmt --from=iec "$large")) * 2 / 1024 ))
free_kib=$(df -Pk . | awk 'NR==2{print $4}')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "skipped: $((free_kib / 1024)) MiB free in $tmp, $((need_kib / 1024)) MiB needed"
  exit 77
fi

"$make_input" --size "$small" --out small.spec --quiet
"$make_input" --size "$large" --out large.spec --quiet
"$make_input" --size "$small" --mca 1024 --out small-mca.spec --quiet
"$make_input" --size "$large" --mca 1024 --out large-mca.spec --quiet

# rss FILE ARGS...: peak RSS in KiB of one run (outputs in out/, then removed).
rss() {
  local input=$1
  shift
  rm -rf out && mkdir out
  local line
  line=$("$timeit" --stdout /dev/null --stderr err "$scansift" "$input" "$@")
  case $line in
    *status=0*) ;;
    *) echo "run failed: $scansift $input $* -> $line" >&2; cat err >&2; exit 1 ;;
  esac
  rm -rf out
  echo "$line" | sed 's/.*rss_kib=\([0-9]*\).*/\1/'
}

fail=0
printf '%-34s %12s %12s %8s\n' "mode" "$small KiB" "$large KiB" "growth"
measure() {  # measure NAME INPUT_KIND ARGS...
  local name=$1 kind=$2
  shift 2
  local a b
  a=$(rss "small$kind.spec" "$@")
  b=$(rss "large$kind.spec" "$@")
  printf '%-34s %12s %12s %8s\n' "$name" "$a" "$b" "$((b - a))"
  [ $((b - a)) -le "$slack" ] || fail=1
}
measure "per-scan files" "" out/p -v
measure "per-scan files -H" "" out/p -v -H
measure "one file (-2)" "" out/all -2 -v
measure "standard output" "" - -v
measure "standard output -w 1,-1,=,#" "" - -v -w 1,-1,=,#
measure "spectra: one file -2 -PI 1:100" "-mca" out/all -2 -v -PI 1:100
measure "spectra: standard output -PR -Pa 3" "-mca" - -v -PR -Pa 3
if [ "$fail" = 0 ]; then
  echo "peak memory: no growth beyond $slack KiB"
else
  echo "peak memory: GROWS with the input"
fi
exit "$fail"
