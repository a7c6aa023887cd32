#!/bin/bash
# Splits every file of the real-file corpus with a few representative option
# sets; each run must end with exit status 0 and write nothing that a
# sanitizer or a fatal error would write to the error stream; and the
# per-scan files of a file must hold what its standard output holds. Run it with a
# sanitizer build (make sanitize) to check the real files for undefined
# behaviour and memory errors.
#
#   corpus_run.sh SCANSIFT CORPUS_DIR
# CORPUS_DIR comes from the CMake cache variable SCANSIFT_CORPUS_DIR. Exit
# status 77 (skipped) when it does not exist, after saying which folder was
# looked for and how to name another one.
set -uo pipefail
export LC_ALL=C
scansift=$(realpath "$1")
corpus=$2
if [ ! -d "$corpus" ]; then
  echo "skipped: no corpus folder $corpus;" \
    "to use another folder, configure with -DSCANSIFT_CORPUS_DIR=FOLDER"
  exit 77
fi
corpus=$(realpath "$corpus")

tmp=$(mktemp -d "${TMPDIR:-/tmp}/scansift-corpus-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

option_sets=(
  "out/p"
  "- -v"
  "out/all -2 -H"
  "- -w 1,-1,#,@,= -v"
  "- -PR -Pr 1 8 -v"
  "- -P@A -H -v"
)
runs=0
failures=0
for file in "$corpus"/*; do
  [ -f "$file" ] || continue
  case $file in *.md | *.py) continue ;; esac
  for options in "${option_sets[@]}"; do
    rm -rf out && mkdir out
    # shellcheck disable=SC2086  # the option sets are split on blanks on purpose
    "$scansift" "$file" $options > /dev/null 2> err
    status=$?
    runs=$((runs + 1))
    if [ "$status" != 0 ] || grep -qE 'Sanitizer|runtime error|FATAL ERROR|^ERROR' err; then
      failures=$((failures + 1))
      echo "FAILED (status $status): scansift $(basename "$file") $options"
      grep -E 'Sanitizer|runtime error|FATAL ERROR|^ERROR|SUMMARY' err | head -5
    fi
  done
done
# Every scan becomes a file: as many files as the input has lines whose
# first word is "#S" followed by a scan number (repeated numbers get names of
# their own). And the modes agree: the per-scan files, in scan order, hold
# what standard output with -B holds (checked on files without numbering
# problems, whose file names sort in scan order).
agreeing=0
counted=0
for file in "$corpus"/*; do
  [ -f "$file" ] || continue
  case $file in *.md | *.py) continue ;; esac
  rm -rf out && mkdir out
  "$scansift" "$file" out/p -v -4 2> err
  scans=$(grep -cE '^[[:space:]]*#S[[:space:]]+[-+]?[0-9]' "$file")
  files=$(ls out | wc -l)
  if [ "$files" = "$scans" ]; then
    counted=$((counted + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: $(basename "$file") has $scans scans but split into $files files"
  fi
  [ -s err ] && continue
  "$scansift" "$file" - -v -B > all 2> err
  if (cd out && ls -v | xargs -r cat) | cmp -s - all; then
    agreeing=$((agreeing + 1))
  else
    failures=$((failures + 1))
    echo "FAILED: per-scan files of $(basename "$file") differ from its standard output"
  fi
done
echo "corpus: every scan became a file on $counted files"
echo "corpus: per-scan files agree with standard output on $agreeing files"
echo "corpus: $runs runs on $(ls "$corpus" | grep -cvE '\.(md|py)$') files, $failures failed"
[ "$failures" = 0 ]
