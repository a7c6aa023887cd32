#!/usr/bin/env bash
# Benchmark of compressed input: scansift reading a .gz or .zst file itself
# against the same split fed by the format's own decompressor through a pipe
# (zcat FILE.gz | scansift /dev/stdin ..., zstd -dc FILE.zst | ...).
#
#   bench/compressed_bench.sh [--size 1G] [--build DIR] [--runs N] [--keep]
#
# Makes a spec file with make_input (--size, default 1G), compresses it with
# gzip -6 (pigz when installed: the same format, made faster) and zstd -3,
# then times, for each format and each job, the native run and the piped run
# alternately (one warm-up round, then --runs rounds), so that both see the
# same machine. The table (markdown, on standard output) gives the median
# wall times, the ratio native / piped (the target: at most 1.10) and the
# native run's peak resident set; a last table shows that the native run's memory does
# not grow with the size of the input. Progress goes to standard error.

set -euo pipefail

SIZE=1G
BUILD=build
RUNS=3
KEEP=0

usage() {
  sed -n '2,15p' "$0" | sed 's/^# \{0,1\}//'
  exit "${1:-2}"
}

while (($#)); do
  case $1 in
    --size) SIZE=${2:?--size needs a value}; shift 2 ;;
    --build) BUILD=${2:?--build needs a directory}; shift 2 ;;
    --runs) RUNS=${2:?--runs needs a number}; shift 2 ;;
    --keep) KEEP=1; shift ;;
    -h|--help) usage 0 ;;
    *) echo "compressed_bench.sh: unknown argument: $1" >&2; usage ;;
  esac
done
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "compressed_bench.sh: --runs must be a positive number" >&2; exit 2; }

# shellcheck source=bench/bench_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh"
resolve_build
SCANSIFT=$BUILD/scansift
[[ -x $SCANSIFT ]] || { log "compressed_bench.sh: no $SCANSIFT (cmake -B $BUILD && cmake --build $BUILD)"; exit 1; }
for tool in gzip zstd; do
  command -v $tool >/dev/null || { log "compressed_bench.sh: $tool is needed"; exit 1; }
done

build_tools make_input timeit
MAKE_INPUT=$(find_tool make_input)
TIMEIT=$(find_tool timeit)

make_work scansift-cbench

PLAIN=$WORK/big.spec
log "making $PLAIN ($SIZE)"
"$MAKE_INPUT" --size "$SIZE" --seed 1 --out "$PLAIN" >&2
GZIP_TOOL=gzip
if command -v pigz >/dev/null; then GZIP_TOOL=pigz; fi
log "compressing with $GZIP_TOOL -6 and zstd -3"
"$GZIP_TOOL" -6 -c "$PLAIN" > "$PLAIN.gz"
zstd -q -3 -T0 -c "$PLAIN" > "$PLAIN.zst"
BYTES=$(stat -c %s "$PLAIN")
LAST=$(last_scan "$PLAIN")

# Both outputs must agree before anything is timed.
"$SCANSIFT" "$PLAIN" - -v | md5sum > "$WORK/plain.md5"
for ext in gz zst; do
  "$SCANSIFT" "$PLAIN.$ext" - -v | md5sum | cmp -s - "$WORK/plain.md5" ||
    { echo "compressed_bench.sh: scansift $PLAIN.$ext differs from the plain file" >&2; exit 1; }
done

# once COMMAND...: one timed run into w (seconds) and m (peak RSS, KiB). It
# runs in this shell, not in a command substitution, so that a failed run
# ends the script.
once() {
  local line
  line=$("$TIMEIT" --stdout /dev/null --stderr "$WORK/stderr.txt" "$@")
  if ! parse_timeit "$line" || ((STATUS != 0)); then
    log "compressed_bench.sh: failed: $* ($line): $(head -c 300 "$WORK/stderr.txt")"; exit 1
  fi
  w=$WALL m=$RSS_KIB
}

ROWS=()
# pair TITLE DECOMPRESSOR FILE SCANSIFT-ARGS...: native and piped, alternately.
pair() {
  local title=$1 decompressor=$2 file=$3
  shift 3
  local args="$*"
  local native=() piped=() nrss=0 r w m
  log "  $title"
  for ((r = 0; r <= RUNS; r++)); do
    once "$SCANSIFT" "$file" "$@"
    if ((r > 0)); then native+=("$w"); ((m > nrss)) && nrss=$m; fi
    once sh -c "$decompressor '$file' | '$SCANSIFT' /dev/stdin $args"
    if ((r > 0)); then piped+=("$w"); fi
  done
  local n p
  n=$(printf '%s\n' "${native[@]}" | median)
  p=$(printf '%s\n' "${piped[@]}" | median)
  ROWS+=("$(awk -v t="$title" -v n="$n" -v p="$p" -v b="$BYTES" -v nr="$nrss" \
    'BEGIN {printf "| %s | %.3f | %.3f | %.2f | %.0f | %d |", t, n, p, n / p, b / n / 1e6, nr / 1024}')")
}

log "timing on $(basename "$PLAIN") ($BYTES bytes): $RUNS rounds after a warm-up"
for fmt in gz zst; do
  if [[ $fmt == gz ]]; then dec="zcat"; else dec="zstd -dc"; fi
  pair "$fmt: all scans to stdout (\`-\`)" "$dec" "$PLAIN.$fmt" - -v
  pair "$fmt: search only (\`- -s $LAST -S\`)" "$dec" "$PLAIN.$fmt" - -s "$LAST" -S -v
done

# The decompressors alone, and scansift on the plain file, for scale.
declare -A ALONE
for cmd in "zcat $PLAIN.gz" "zstd -dc $PLAIN.zst" "$SCANSIFT $PLAIN - -v"; do
  walls=()
  for ((r = 0; r <= RUNS; r++)); do
    once sh -c "$cmd"
    ((r > 0)) && walls+=("$w")
  done
  ALONE[$cmd]=$(printf '%s\n' "${walls[@]}" | median)
done

# Memory: the native run on an eighth of the input.
SMALL=$WORK/small.spec
head -c $((BYTES / 8)) "$PLAIN" > "$SMALL"
zstd -q -3 -c "$SMALL" > "$SMALL.zst"
"$GZIP_TOOL" -6 -c "$SMALL" > "$SMALL.gz"
rm -f "$PLAIN" "$SMALL"

echo "## Compressed input ($(date -u +%Y-%m-%d), $(nproc) cores, $BYTES bytes uncompressed)"
echo
echo "Median wall seconds of $RUNS rounds, native and piped runs alternating. MB/s: uncompressed"
echo "bytes per second of the native run. Ratio = native / piped (target <= 1.10)."
echo
echo "| job | native s | piped s | ratio | MB/s | native peak MiB |"
echo "|---|---|---|---|---|---|"
printf '%s\n' "${ROWS[@]}"
echo
echo "For scale: \`zcat\` alone ${ALONE["zcat $PLAIN.gz"]} s, \`zstd -dc\` alone ${ALONE["zstd -dc $PLAIN.zst"]} s,"
echo "scansift on the plain file ${ALONE["$SCANSIFT $PLAIN - -v"]} s."
echo
echo "| input | native peak MiB, 1/8 of the input | native peak MiB, whole input |"
echo "|---|---|---|"
for fmt in gz zst; do
  once "$SCANSIFT" "$SMALL.$fmt" - -v; small=$m
  once "$SCANSIFT" "$PLAIN.$fmt" - -v; big=$m
  echo "| $fmt | $((small / 1024)) | $((big / 1024)) |"
done
