#!/bin/bash
# Peak memory under -H of a file header that never ends: a .gz holding
# NUL_SIZE (default 10G) NUL bytes with no line feed, then one scan (what a
# crash leaves in a file that was being appended to). The .gz (about 10 MB
# for 10 GB) is made here by streaming /dev/zero through gzip. -H copies the
# first 64 MiB of that header, names the input in a note and writes the
# scan; peak memory must stay within twice the longest line the job holds
# (the 64 MiB header) plus 16 MiB. Prints both runs, with and without -H.
#
#   header_bomb.sh SCANSIFT TIMEIT [NUL_SIZE]
# Exit status 77 (skipped) without gzip or without a gzip decoder built.
set -euo pipefail
export LC_ALL=C
scansift=$(realpath "$1")
timeit=$(realpath "$2")
size=${3:-10G}
limit_kib=$((2 * 64 * 1024 + 16 * 1024))

command -v gzip >/dev/null || { echo "skipped: gzip is not on PATH"; exit 77; }
tmp=$(mktemp -d "${TMPDIR:-/tmp}/scansift-bomb-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

printf '#S 1 x\n' | gzip -1 > probe.gz
# Its messages taken first: under pipefail the failing run would make a
# pipeline into grep false.
probe=$("$scansift" probe.gz - -v 2>&1 >/dev/null || true)
case $probe in
  *'built without'*) echo "skipped: this scansift reads no gzip"; exit 77 ;;
esac

start=$SECONDS
{ head -c "$size" /dev/zero; printf '\n#S 1 after the bomb\n#L a  b\n1 2\n'; } | gzip -1 > bomb.gz
echo "made bomb.gz ($(stat -c %s bomb.gz) bytes for $size NUL bytes) in $((SECONDS - start)) s"

fail=0
run() {  # run NAME ARGS...
  local name=$1
  shift
  local line
  line=$("$timeit" --stdout out --stderr err "$scansift" bomb.gz "$@")
  local rss
  rss=$(echo "$line" | sed 's/.*rss_kib=\([0-9]*\).*/\1/')
  printf '%-10s %s\n' "$name" "$line"
  case $line in
    *status=0*) ;;
    *) echo "$name: the run failed"; cat err; fail=1 ;;
  esac
  [ "$rss" -le "$limit_kib" ] || { echo "$name: peak $rss KiB, above $limit_kib KiB"; fail=1; }
}
run "without -H" - -v
[ "$(cat out)" = "$(printf '#S 1  after the bomb\n#L a  b\n1 2')" ] ||
  { echo "without -H: not the scan alone:"; head -c 300 out | od -c | head; fail=1; }
run "-H" - -v -H
# The header: 64 MiB of NUL bytes and a line feed, then the scan.
expected_size=$((64 * 1024 * 1024 + 1 + $(printf '#S 1  after the bomb\n#L a  b\n1 2\n' | wc -c)))
[ "$(stat -c %s out)" = "$expected_size" ] ||
  { echo "-H: wrote $(stat -c %s out) bytes, not $expected_size"; fail=1; }
tail -c +$((64 * 1024 * 1024 + 2)) out | cmp -s - <(printf '#S 1  after the bomb\n#L a  b\n1 2\n') ||
  { echo "-H: the scan after the header differs"; fail=1; }
note=" <the file header of bomb.gz runs past 64 MiB; -H copies its first 64 MiB>"
[ "$(cat err)" = "$note" ] || { echo "-H: standard error is not the note:"; cat err; fail=1; }
[ $fail -eq 0 ] && echo "header bomb: within $limit_kib KiB, with and without -H"
exit $fail
