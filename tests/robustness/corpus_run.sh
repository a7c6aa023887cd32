#!/bin/bash
# Splits every file of the real-file corpus with a few representative option
# sets; each run must end with exit status 0 and write nothing that a
# sanitizer or a fatal error would write to the error stream. Run it with a
# sanitizer build (make sanitize) to check the real files for undefined
# behaviour and memory errors.
#
#   corpus_run.sh SCANSIFT CORPUS_DIR
# Exit status 77 (skipped) when CORPUS_DIR does not exist.
set -uo pipefail
export LC_ALL=C
scansift=$(realpath "$1")
corpus=$2
if [ ! -d "$corpus" ]; then
  echo "skipped: no corpus folder $corpus"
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
echo "corpus: $runs runs on $(ls "$corpus" | grep -cvE '\.(md|py)$') files, $failures failed"
[ "$failures" = 0 ]
