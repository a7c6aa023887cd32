#!/bin/bash
# Peak memory of a table (--csv) of one point whose "@A" spectrum is a
# single line of LINE_SIZE bytes (default 100M: "@A" and pairs " 12 345"),
# made here. -Py writes every channel into the point's row; peak memory must
# stay within twice the spectrum line plus 16 MiB, as for -Py without a
# table. Checks the row itself (its first and last fields, its field count)
# and prints both runs.
#
#   spectrum_line.sh SCANSIFT TIMEIT [LINE_SIZE]
# Exit status 77 (skipped) when the temporary folder lacks the room.
set -euo pipefail
export LC_ALL=C
scansift=$(realpath "$1")
timeit=$(realpath "$2")
size=$(numfmt --from=iec "${3:-100M}")
pairs=$((size / 7))
line_bytes=$((2 + 7 * pairs))
limit_kib=$(((2 * line_bytes + 16 * 1024 * 1024) / 1024))

tmp=$(mktemp -d "${TMPDIR:-/tmp}/scansift-spectrum-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"
# The input, the table (about 2.3 times the line) and the -Py text.
need_kib=$((line_bytes * 5 / 1024))
free_kib=$(df -Pk . | awk 'NR==2{print $4}')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "skipped: $((free_kib / 1024)) MiB free in $tmp, $((need_kib / 1024)) MiB needed"
  exit 77
fi

{
  printf '#S 1 one long spectrum\n#N 2\n#L a  b\n1 2\n@A'
  (set +o pipefail; yes ' 12 345' | head -n "$pairs" | tr -d '\n')  # yes ends on SIGPIPE
  printf '\n'
} >line.spec

fail=0
run() {  # run NAME ARGS...
  local name=$1
  shift
  local line rss
  line=$("$timeit" --stdout out --stderr err "$scansift" line.spec "$@")
  rss=$(echo "$line" | sed 's/.*rss_kib=\([0-9]*\).*/\1/')
  printf '%-12s %s\n' "$name" "$line"
  case $line in
    *status=0*) ;;
    *) echo "$name: the run failed"; cat err; fail=1 ;;
  esac
  [ "$rss" -le "$limit_kib" ] || { echo "$name: peak $rss KiB, above $limit_kib KiB"; fail=1; }
}
run "-Py" - -v -Py
run "--csv -Py" - -v --csv -Py
set +o pipefail  # head and tail below may close their pipes early
# The titles, then one row: the data fields, then every channel.
[ "$(wc -l <out)" = 2 ] || { echo "--csv -Py: $(wc -l <out) lines, not 2"; fail=1; }
row_start=$(tail -n 1 out | head -c 17)
[ "$row_start" = "1,2,12,345,12,345" ] || { echo "--csv -Py: the row begins '$row_start'"; fail=1; }
[ "$(tail -c 8 out)" = ",12,345" ] || { echo "--csv -Py: the row ends '$(tail -c 8 out)'"; fail=1; }
fields=$(($(tail -n 1 out | tr -cd , | wc -c) + 1))
[ "$fields" = $((2 + 2 * pairs)) ] ||
  { echo "--csv -Py: $fields fields in the row, not $((2 + 2 * pairs))"; fail=1; }
[ $fail -eq 0 ] && echo "spectrum line: $line_bytes bytes, within $limit_kib KiB"
exit $fail
