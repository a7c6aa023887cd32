#!/usr/bin/env bash
# Every floor program against the scansift job it stands for, on small
# make_input files: the floors must write the same bytes (files for
# files_floor). Run by ctest (label unit):
#
#   bench/floors_test.sh BUILD_BENCH_DIR SCANSIFT
set -euo pipefail
BIN=$1
SCANSIFT=$2
WORK=$(mktemp -d "${TMPDIR:-/tmp}/floors-test.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
"$BIN/make_input" --size 3M --seed 5 --quiet --out "$WORK/s.spec"
"$BIN/make_input" --size 3M --mca 1024 --seed 6 --quiet --out "$WORK/m.spec"
"$BIN/make_input" --size 1M --mca 100 --seed 7 --quiet --out "$WORK/m100.spec"

passed=0 failed=0
same() {  # NAME FLOOR-COMMAND... -- SCANSIFT-ARGS...
  local name=$1 floor=()
  shift
  while [[ $1 != -- ]]; do floor+=("$1"); shift; done
  shift
  if cmp -s <("${floor[@]}") <("$SCANSIFT" "$@" -v 2>/dev/null); then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: $name: ${floor[*]} differs from scansift $*"
  fi
}

for isa in avx2 sse2; do
  export FLOOR_ISA=$isa
  same "columns names $isa" "$BIN/columns_floor" "$WORK/s.spec" '#,@,=,Monitor,Detector,Theta' -- "$WORK/s.spec" - -w '#,@,=,Monitor,Detector,Theta'
  same "columns numbers $isa" "$BIN/columns_floor" "$WORK/s.spec" '1,3,5,-1,40,-40' -- "$WORK/s.spec" - -w '1,3,5,-1,40,-40'
  same "columns odd names $isa" "$BIN/columns_floor" "$WORK/s.spec" 'sample y,=,nosuch,two theta,h' -- "$WORK/s.spec" - -w 'sample y,=,nosuch,two theta,h'
  for f in m.spec m100.spec; do
    same "copy $f $isa" "$BIN/copy_floor" "$WORK/$f" -- "$WORK/$f" - -Py
    same "copy at $f $isa" "$BIN/copy_floor" "$WORK/$f" --at -- "$WORK/$f" - -P@A
    same "every $f $isa" "$BIN/walk_floor" "$WORK/$f" --every 4 -- "$WORK/$f" - -Pe 4
    same "region $f $isa" "$BIN/walk_floor" "$WORK/$f" --region 90 600 -- "$WORK/$f" - -Pr 90 600
    same "region every $f $isa" "$BIN/walk_floor" "$WORK/$f" --region 3 600 --every 7 -- "$WORK/$f" - -Pr 3 600 -Pe 7
    same "rows $f $isa" "$BIN/rows_floor" "$WORK/$f" -- "$WORK/$f" - -PR
    same "rows region $f $isa" "$BIN/rows_floor" "$WORK/$f" --region 95 120 -- "$WORK/$f" - -Pr 95 120 -PR
    same "integrate $f $isa" "$BIN/integrate_floor" "$WORK/$f" 100:400,500:600,7,1:5000,2000:3000 -- \
      "$WORK/$f" - -PI 100:400,500:600,7,1:5000,2000:3000 -Pr 1 0
    same "smooth $f $isa" "$BIN/smooth_floor" "$WORK/$f" 5 4 -- "$WORK/$f" - -Pa 5 -Pe 4
    same "smooth 3 $f $isa" "$BIN/smooth_floor" "$WORK/$f" 3 1 -- "$WORK/$f" - -Pa 3
  done
done

# Per-scan files: one thread, writer threads, and over longer old files.
"$SCANSIFT" "$WORK/s.spec" "$WORK/want" -v 2>/dev/null
mkdir "$WORK/want.d" && mv "$WORK"/want[0-9]* "$WORK/want.d/"
for args in "" "--threads 2" "--threads 4" "--overwrite" "--overwrite --threads 3"; do
  rm -rf "$WORK/got.d" && mkdir "$WORK/got.d"
  if [[ $args == *--overwrite* ]]; then
    for f in "$WORK"/want.d/*; do cat "$f" "$f" "$f" > "$WORK/got.d/$(basename "$f")"; done
  fi
  # shellcheck disable=SC2086 # the options split on purpose
  "$BIN/files_floor" "$WORK/s.spec" "$WORK/got.d/want" $args
  if diff -rq "$WORK/want.d" "$WORK/got.d" >/dev/null; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    echo "FAILED: files_floor $args differs from scansift's per-scan files"
  fi
done

echo "$passed passed, $failed failed"
((failed == 0))
