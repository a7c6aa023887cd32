#!/bin/bash
# Interrupted and concurrent runs leave every output file whole: as it was
# before the run, or the new text whole, and no temporary behind.
#
#   interrupted_runs.sh SCANSIFT MAKE_INPUT [SIZE]
# SIZE (default 24M) is the make_input size of the generated input. Per
# output mode (per-scan files, -2), a re-run with other columns (-w) is
# stopped by SIGINT and by SIGKILL part way; then two runs write the same
# prefix at once. Every file must equal the first run's or the second's
# text, and after the next run no ".*.scansift-*.tmp" may be left.
set -euo pipefail
set -m  # job control: background runs keep the default SIGINT
export LC_ALL=C
scansift=$(realpath "$1")
make_input=$(realpath "$2")
size=${3:-24M}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/scansift-interrupt-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
"$make_input" --size "$size" --seed 7 --out in.spec >/dev/null
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# The texts of both versions, made once, for comparison.
mkdir old new
"$scansift" in.spec old/p -w 1,2 -v
"$scansift" in.spec new/p -w 1,3 -v
"$scansift" in.spec old/all -2 -w 1,2 -v
"$scansift" in.spec new/all -2 -w 1,3 -v

(cd old && md5sum *) >old.sums
(cd new && md5sum *) >new.sums
# Each file of folder $1 equals the one of the same name in old/ or new/.
check_whole() {
  local folder=$1 what=$2 bad
  bad=$(cd "$folder" && md5sum * | awk 'FILENAME != "-" { ok[$2 " " $1] = 1; next }
                                        !(($2 " " $1) in ok) { print $2 }' ../old.sums ../new.sums -)
  [ -z "$bad" ] || fail "$what: neither the old nor the new text: $(echo $bad | head -c 200)"
}
no_temporaries() {
  local left
  left=$(find "$1" -name '.*.scansift-*.tmp' | wc -l)
  [ "$left" -eq 0 ] || fail "$2: $left temporaries left"
}

for mode in perscan one; do
  for sig in INT KILL; do
    for delay in 0.05 0.15 0.3; do
      rm -rf out && mkdir out
      if [ $mode = perscan ]; then
        cp old/p* out/ ; args=(in.spec out/p -w 1,3 -v)
      else
        cp old/all out/ ; args=(in.spec out/all -2 -w 1,3 -v)
      fi
      "$scansift" "${args[@]}" & pid=$!
      sleep "$delay"
      kill -s "$sig" "$pid" 2>/dev/null || true
      status=0; wait "$pid" || status=$?
      what="$mode, SIG$sig after ${delay}s (status $status)"
      check_whole out "$what"
      if [ $sig = INT ]; then
        no_temporaries out "$what"
        if [ $status -ne 0 ] && [ $status -ne 130 ]; then fail "$what: status $status"; fi
      fi
      # The next run removes what a killed one left and completes.
      "$scansift" "${args[@]}" || fail "$what: the next run failed"
      no_temporaries out "$what, next run"
      check_whole out "$what, next run"
    done
  done
done

# Two runs at once on the same outputs.
for mode in perscan one; do
  rm -rf out && mkdir out
  if [ $mode = perscan ]; then a=(in.spec out/p -w 1,2 -v); b=(in.spec out/p -w 1,3 -v)
  else a=(in.spec out/all -2 -w 1,2 -v); b=(in.spec out/all -2 -w 1,3 -v); fi
  "$scansift" "${a[@]}" & p1=$!
  "$scansift" "${b[@]}" & p2=$!
  s1=0; wait $p1 || s1=$?
  s2=0; wait $p2 || s2=$?
  [ $s1 -eq 0 ] && [ $s2 -eq 0 ] || fail "$mode, concurrent: statuses $s1 $s2"
  check_whole out "$mode, concurrent"
  no_temporaries out "$mode, concurrent"
  [ "$(ls out | wc -l)" -eq "$(ls new | grep -c "^$( [ $mode = one ] && echo all || echo p)")" ] ||
    fail "$mode, concurrent: $(ls out | wc -l) files"
done

# A re-run that writes what is there keeps every per-scan file (the same
# inode, a new modification time), the first one included, which is written
# apart from the writer threads.
inodes() { (cd "$1" && stat -c '%n %i' -- *) | sort; }
rm -rf out; mkdir out
"$scansift" in.spec out/p -w 1,2 -v
touch -d '2001-01-01' out/*
before=$(inodes out)
"$scansift" in.spec out/p -w 1,2 -v
[ "$(inodes out)" = "$before" ] || fail "same text again: files were replaced"
[ -z "$(find out -type f ! -newermt '2002-01-01')" ] || fail "same text again: old times kept"
(cd out && md5sum *) | cmp -s - <(grep -E '  p[0-9]+$' old.sums) ||
  fail "same text again: files differ from the first run's"

if [ $failures -ne 0 ]; then
  echo "$failures failures"
  exit 1
fi
echo "every file whole after interrupted and concurrent runs"
