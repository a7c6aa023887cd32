#!/bin/bash
# Splits a generated spec file larger than 4 GiB and checks the bytes against
# a reference that awk computes from the input by itself:
#   1. every scan to its own file: the files, in scan order, concatenated;
#   2. standard output with -f K, K the first scan that starts beyond 4 GiB;
#   3. standard output with -s K2, K2 the scan that straddles the 4 GiB mark.
# All runs use -c "" so that every scan line is written: the reference is the
# input's scan sections (from an "#S" line to the next empty line) with the
# one extra blank after the scan number that the "#S" line gets.
#
#   large_file.sh SCANSIFT MAKE_INPUT [SIZE]
# SIZE (default 4200M) is passed to make_input; below 4 GiB the checks of 2
# and 3 use the middle of the file instead. Exit status 77 (skipped) when
# the temporary folder lacks the room for the input and the outputs.
set -euo pipefail
export LC_ALL=C
scansift=$(realpath "$1")
make_input=$(realpath "$2")
size=${3:-4200M}

tmp=$(mktemp -d "${TMPDIR:-/tmp}/scansift-large-XXXXXX")
trap 'rm -rf "$tmp"' EXIT
cd "$tmp"

need_kib=$(( $(numfmt --from=iec "$size") * 5 / 2 / 1024 ))
free_kib=$(df -Pk . | awk 'NR==2{print $4}')
if [ "$free_kib" -lt "$need_kib" ]; then
  echo "skipped: $((free_kib / 1024)) MiB free in $tmp, $((need_kib / 1024)) MiB needed"
  exit 77
fi

step() { printf '%-58s' "$1"; start=$SECONDS; }
done_step() { echo " ${1:-ok} ($((SECONDS - start)) s)"; }

step "generate $size"
"$make_input" --size "$size" --out in.spec --quiet
bytes=$(stat -c %s in.spec)
done_step "$bytes bytes"

# One pass of awk: the reference digests of 1 and 2, K, and the byte range
# of scan K2 (the last scan that starts before the mark).
step "reference (awk)"
mark=$(( bytes > 4294967296 ? 4294967296 : bytes / 2 ))
awk -v mark="$mark" '
  function scanLine(line) {
    match(line, /^#S[ \t]+[-+]?[0-9]+/)
    n = substr(line, 1, RLENGTH); sub(/^#S[ \t]+/, "", n)
    return "#S " (n + 0) " " substr(line, RLENGTH + 1)
  }
  function endScan() {
    inScan = 0; scans++
    if (scanStart < mark) { k2 = number; k2Start = scanStart; k2End = offset }
  }
  {
    start = offset; offset += length($0) + 1
    if (!inScan) {
      if ($1 != "#S") next
      inScan = 1; scanStart = start; number = $2 + 0
      line = scanLine($0)
      if (start >= mark) {
        if (k == "") k = number; else print "" | "md5sum > from.md5"
      }
    } else if ($0 == "") {
      endScan(); next
    } else {
      line = $0
    }
    print line | "md5sum > all.md5"
    if (k != "") print line | "md5sum > from.md5"
  }
  END {
    if (inScan) endScan()
    close("md5sum > all.md5"); close("md5sum > from.md5")
    # Offsets beyond 2^31 would print in the %.6g form of print.
    printf "%d %d %d %.0f %.0f\n", scans, k, k2, k2Start, k2End > "numbers"
  }' in.spec
read -r scans k k2 k2start k2end < numbers
# Scan K2 by itself: its bytes cut from the input, the "#S" line as above,
# the empty line that ends it dropped.
dd if=in.spec bs=1M iflag=skip_bytes,count_bytes skip="$k2start" count=$((k2end - k2start)) status=none |
  awk 'NR == 1 { match($0, /^#S[ \t]+[-+]?[0-9]+/); print "#S " ($2 + 0) " " substr($0, RLENGTH + 1); next }
       $0 != "" { print }' | md5sum > single.md5
done_step "$scans scans, K=$k, K2=$k2 (bytes $k2start-$k2end)"

fail=0
# The digest of standard input against the file $1; false on a mismatch.
check() {
  if [ "$(md5sum)" = "$(cat "$1")" ]; then done_step; else done_step FAILED; return 1; fi
}

step "1. per-scan files, all scans"
mkdir out
"$scansift" in.spec out/p -4 -v -c "" || fail=1
written=$(ls out | wc -l)
(cd out && ls -v | xargs cat) | check all.md5 || fail=1
[ "$written" = "$scans" ] || { echo "   $written files for $scans scans"; fail=1; }
rm -rf out

step "2. standard output, -f $k"
"$scansift" in.spec - -v -c "" -f "$k" | check from.md5 || fail=1

step "3. standard output, -s $k2"
"$scansift" in.spec - -v -c "" -s "$k2" | check single.md5 || fail=1

[ "$fail" = 0 ] && echo "large file: all outputs match the reference" || echo "large file: MISMATCH"
exit "$fail"
