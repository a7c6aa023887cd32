#!/bin/bash
# Runs the fuzz target for a given time (and fuzz_format, fuzz_blocks and fuzz_reader,
# when built, for a tenth of it each).
#   fuzz/run_fuzz.sh BUILD_DIR SECONDS [JOBS]
# The seeds are the test fixtures and, when present, the real files of
# ../shared/corpus/real, each cut to 64 KiB and prefixed with a few choices
# of the command-line bytes, one of them storing the file as a compressed
# stream past 1 MiB that the decode thread reads (see fuzz_run.cc); they are made afresh in
# BUILD_DIR/seeds. Inputs that add coverage collect in BUILD_DIR/corpus, and
# findings are written to BUILD_DIR/findings. With JOBS > 1 libFuzzer's fork
# mode runs that many workers. Exit status: 0 when nothing was found.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:?build directory}
seconds=${2:?seconds}
jobs=${3:-1}
target="$build/fuzz/fuzz_run"
[ -x "$target" ] || { echo "no fuzz target at $target" >&2; exit 1; }

seeds="$build/seeds"
rm -rf "$seeds"
mkdir -p "$seeds" "$build/corpus" "$build/findings"
sources=(tests/fixtures)
[ -d ../shared/corpus/real ] && sources+=(../shared/corpus/real)
n=0
while IFS= read -r -d '' f; do
  # Three command lines per seed, spread over the tables by the file's index.
  for k in 0 1 2; do
    printf "\\$(printf '%03o' $(( (n + k * 3) % 10 )))" > "$seeds/s$n-$k"
    printf "\\$(printf '%03o' $(( (n * 7 + k * 23) % 256 )))" >> "$seeds/s$n-$k"
    printf "\\$(printf '%03o' $(( (n * 13 + k * 41 + 5) % 256 )))" >> "$seeds/s$n-$k"
    printf "\\$(printf '%03o' $(( k == 0 ? 0 : (n * 29 + k * 17) % 256 )))" >> "$seeds/s$n-$k"
    head -c 65536 "$f" >> "$seeds/s$n-$k"
  done
  # A fourth seed stores the file compressed past 1 MiB (byte 0 past the
  # output mode, see fuzz_run.cc): every kind of stream, the smallest size.
  printf "\\$(printf '%03o' $(( (1 + n % 5) * 10 + n % 10 )))\\$(printf '%03o' $(( (n * 7 + 11) % 256 )))\\000\\000" > "$seeds/s$n-3"
  head -c 65536 "$f" >> "$seeds/s$n-3"
  n=$((n + 1))
done < <(find "${sources[@]}" -type f ! -name '*.md' ! -name '*.py' -print0 | sort -z)
echo "fuzzing for ${seconds}s with $n seed files (x3 command lines), $jobs job(s)"

flags=(-max_total_time="$seconds" -dict=fuzz/spec.dict -max_len=65536 -timeout=30 -rss_limit_mb=2560
       -artifact_prefix="$build/findings/" -print_final_stats=1)
[ "$jobs" -gt 1 ] && flags+=(-fork="$jobs" -ignore_crashes=1)
ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1} \
UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1} \
  "$target" "${flags[@]}" "$build/corpus" "$seeds"
# The other two targets, when built, need no seeds and run a tenth of
# the time each (10 to 120 s).
format_seconds=$(( seconds / 10 < 10 ? 10 : seconds / 10 > 120 ? 120 : seconds / 10 ))
# The number conversions against the C library.
if [ -x "$build/fuzz/fuzz_format" ]; then
  mkdir -p "$build/corpus-format"
  echo "fuzzing the number conversions for ${format_seconds}s"
  "$build/fuzz/fuzz_format" -max_total_time="$format_seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/" "$build/corpus-format"
fi
# The spectrum block scans and copies against their plain versions: as long.
if [ -x "$build/fuzz/fuzz_blocks" ]; then
  mkdir -p "$build/corpus-blocks"
  echo "fuzzing the spectrum block scans for ${format_seconds}s"
  "$build/fuzz/fuzz_blocks" -max_total_time="$format_seconds" -print_final_stats=1 \
    -artifact_prefix="$build/findings/" "$build/corpus-blocks"
fi
# The Python module's reading layer, seeded with the spec files themselves
# (the seeds above without their four command-line bytes).
if [ -x "$build/fuzz/fuzz_reader" ]; then
  mkdir -p "$build/corpus-reader" "$build/seeds-reader"
  for s in "$seeds"/*-0; do tail -c +5 "$s" > "$build/seeds-reader/${s##*/}"; done
  echo "fuzzing the Python module's reading layer for ${format_seconds}s"
  "$build/fuzz/fuzz_reader" -max_total_time="$format_seconds" -print_final_stats=1 \
    -dict=fuzz/spec.dict -max_len=65536 -artifact_prefix="$build/findings/" \
    "$build/corpus-reader" "$build/seeds-reader"
fi
found=$(find "$build/findings" -type f | wc -l)
if [ "$found" -gt 0 ]; then
  echo "findings in $build/findings:" >&2
  ls -l "$build/findings" >&2
  exit 1
fi
