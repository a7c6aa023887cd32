#!/usr/bin/env bash
# Benchmark of scansift against the floors of this machine.
#
#   bench/run_bench.sh [--size 1G] [--mca-size SIZE] [--build DIR] [--runs N] [--pairs N] [--keep]
#                      [--no-peers] [--no-check]
#
# Makes two input files with make_input in a temporary folder: one without
# spectra and one with 1024-channel @A spectra (--mca-size, default the same
# as --size). Every command is run once to warm up and then --runs times;
# the table shows the median wall time, the input MB/s (MB = 10^6 bytes), the
# time as a multiple of each floor measured in the same run on the same file,
# and the largest peak RSS of the runs. The table is markdown, ready for
# bench/RESULTS.md; progress goes to standard error.
#
# Floors: cat FILE >/dev/null, wc -l FILE, cat FILE >copy, split_floor to
# per-scan files and to stdout, and per job a floor program that writes the
# same bytes as the job (columns_floor, copy_floor, walk_floor, rows_floor,
# integrate_floor, smooth_floor, files_floor with 0, 2 and 4 writer threads
# and over existing files). Each floor's output is compared with its job's
# once (cmp, or diff -r for per-scan files; --no-check skips that) and a
# mismatch is written in the note column. A second table sets each job
# against its floor and its target. A target is judged on pairs: after the
# timing, each job and its floor run in turn --pairs times (default 5; job
# first, then floor first, and so on), and the median of the pairs' ratios
# is the paired ratio. A shared machine drifts by more than the targets'
# margins between a job's runs and its floor's; runs made next to each other
# see the same machine. With --pairs 0 the medians' ratio is judged. Peers (--no-peers skips them): an awk
# one-liner writing per-scan files, csplit. The scansift jobs run when
# DIR/scansift exists and splits a small file; otherwise they are listed as
# not run. The temporary folder is removed at the end unless --keep.

set -euo pipefail

SIZE=1G
MCA_SIZE=
BUILD=build
RUNS=3
PAIRS=5
KEEP=0
PEERS=1
CHECK=1

usage() {
  sed -n '2,27p' "$0" | sed 's/^# \{0,1\}//'
  exit "${1:-2}"
}

while (($#)); do
  case $1 in
    --size) SIZE=${2:?--size needs a value}; shift 2 ;;
    --mca-size) MCA_SIZE=${2:?--mca-size needs a value}; shift 2 ;;
    --build) BUILD=${2:?--build needs a directory}; shift 2 ;;
    --runs) RUNS=${2:?--runs needs a number}; shift 2 ;;
    --pairs) PAIRS=${2:?--pairs needs a number}; shift 2 ;;
    --keep) KEEP=1; shift ;;
    --no-peers) PEERS=0; shift ;;
    --no-check) CHECK=0; shift ;;
    -h|--help) usage 0 ;;
    *) echo "run_bench.sh: unknown argument: $1" >&2; usage ;;
  esac
done
[[ $RUNS =~ ^[1-9][0-9]*$ ]] || { echo "run_bench.sh: --runs must be a positive number" >&2; exit 2; }
[[ $PAIRS =~ ^[0-9]+$ ]] || { echo "run_bench.sh: --pairs must be a number" >&2; exit 2; }
MCA_SIZE=${MCA_SIZE:-$SIZE}

# shellcheck source=bench/bench_lib.sh
. "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh"
resolve_build

TOOLS=(make_input split_floor timeit columns_floor copy_floor walk_floor rows_floor integrate_floor
       smooth_floor files_floor)
build_tools "${TOOLS[@]}"
MAKE_INPUT=$(find_tool make_input)
SPLIT_FLOOR=$(find_tool split_floor)
TIMEIT=$(find_tool timeit)
declare -A FLOOR_BIN
for t in "${TOOLS[@]}"; do FLOOR_BIN[$t]=$(find_tool "$t"); done

make_work scansift-bench
OUT=$WORK/out
mkdir "$OUT"

# ---- inputs ---------------------------------------------------------------

BIG=$WORK/big.spec
MCA=$WORK/mca.spec
log "making $BIG ($SIZE) and $MCA ($MCA_SIZE, 1024 channels)"
GEN_BIG=$("$MAKE_INPUT" --size "$SIZE" --seed 1 --out "$BIG" 2>&1)
GEN_MCA=$("$MAKE_INPUT" --size "$MCA_SIZE" --mca 1024 --seed 2 --out "$MCA" 2>&1)
log "$GEN_BIG"
log "$GEN_MCA"

file_bytes() { stat -c %s "$1"; }
scan_count() { grep -c '^#S ' "$1" || true; }

declare -A BYTES SCANS
BYTES[big]=$(file_bytes "$BIG"); SCANS[big]=$(scan_count "$BIG")
BYTES[mca]=$(file_bytes "$MCA"); SCANS[mca]=$(scan_count "$MCA")
LAST_BIG=$(last_scan "$BIG")

# ---- scansift -------------------------------------------------------------

SCANSIFT=$BUILD/scansift
SCANSIFT_OK=0
if [[ -x $SCANSIFT ]]; then
  "$MAKE_INPUT" --scans 3 --quiet --out "$WORK/tiny.spec"
  if "$SCANSIFT" "$WORK/tiny.spec" - -v >"$WORK/tiny.out" 2>"$WORK/tiny.err" &&
     grep -q '^#S 3 ' "$WORK/tiny.out"; then
    SCANSIFT_OK=1
  else
    log "scansift does not split a small file yet (see $WORK/tiny.err): jobs not run"
  fi
else
  log "no $SCANSIFT: jobs not run"
fi
rm -f "$WORK/tiny.spec" "$WORK/tiny.out"

AWK=$(command -v mawk || command -v gawk || command -v awk || true)
CSPLIT=$(command -v csplit || true)

# ---- measuring ------------------------------------------------------------

ORDER=()                       # keys in the order of measuring
declare -A FILEOF KINDOF SHOWN MEDIAN RSS NOTE
declare -A CMDOF PREPOF        # each key's timeit arguments and PREP, quoted for eval

# measure KEY FILEKEY KIND SHOWN EXPECTED_FILES TIMEIT-ARGS...
# KIND: floor, job or peer. EXPECTED_FILES > 0: after the last run OUT must
# hold that many files (a check that per-scan splitting really happened).
# When the array PREP is set, it runs (untimed) in the emptied OUT before
# every run: the second-run jobs fill OUT with a first run that way.
PREP=()
measure() {
  local key=$1 fkey=$2 kind=$3 shown=$4 expect=$5
  shift 5
  ORDER+=("$key"); FILEOF[$key]=$fkey; KINDOF[$key]=$kind; SHOWN[$key]=$shown
  CMDOF[$key]=$(printf '%q ' "$@")
  PREPOF[$key]=
  if ((${#PREP[@]})); then PREPOF[$key]=$(printf '%q ' "${PREP[@]}"); fi
  local walls=() rss=0 r line
  log "  $shown"
  for ((r = 0; r <= RUNS; r++)); do
    rm -rf "$OUT"; mkdir "$OUT"
    if ((${#PREP[@]})); then "${PREP[@]}" >/dev/null 2>&1 || { NOTE[$key]="preparing OUT failed"; return; }; fi
    line=$("$TIMEIT" --stderr "$WORK/stderr.txt" "$@" || true)
    if ! parse_timeit "$line"; then
      NOTE[$key]="timeit failed"; return
    fi
    if ((STATUS != 0)); then
      NOTE[$key]="failed (status $STATUS)"
      log "    $(head -c 300 "$WORK/stderr.txt")"
      return
    fi
    ((r > 0)) || continue
    walls+=("$WALL")
    if ((RSS_KIB > rss)); then rss=$RSS_KIB; fi
  done
  MEDIAN[$key]=$(printf '%s\n' "${walls[@]}" | median)
  RSS[$key]=$rss
  if ((expect > 0)); then
    local got
    got=$(find "$OUT" -maxdepth 1 -type f | wc -l)
    if ((got != expect)); then NOTE[$key]="wrote $got files, expected $expect"; fi
  fi
  rm -rf "$OUT"; mkdir "$OUT"
}

# run_once KEY: one more timed run of KEY as measure ran it; sets WALL.
# False when it fails.
run_once() {
  local key=$1 line
  rm -rf "$OUT"; mkdir "$OUT"
  if [[ -n ${PREPOF[$key]} ]]; then eval "${PREPOF[$key]}" >/dev/null 2>&1 || return 1; fi
  line=$(eval "\"\$TIMEIT\" --stderr \"\$WORK/stderr.txt\" ${CMDOF[$key]}" || true)
  parse_timeit "$line" && ((STATUS == 0))
}

# pair_ratio JOB FLOOR: PAIRED[JOB|FLOOR], the median of PAIRS ratios of
# runs made in turn, or nothing when a run fails.
declare -A PAIRED
pair_ratio() {
  local job=$1 fl=$2 i jw fw ratios=()
  [[ -z ${PAIRED[$job|$fl]+set} ]] || return 0
  PAIRED[$job|$fl]=
  for ((i = 0; i < PAIRS; i++)); do
    if ((i % 2 == 0)); then
      run_once "$job" || return 0; jw=$WALL
      run_once "$fl" || return 0; fw=$WALL
    else
      run_once "$fl" || return 0; fw=$WALL
      run_once "$job" || return 0; jw=$WALL
    fi
    ratios+=("$(awk -v t="$jw" -v b="$fw" 'BEGIN { if (b > 0) printf "%.6f", t / b; else print 0 }')")
  done
  PAIRED[$job|$fl]=$(printf '%s\n' "${ratios[@]}" | median)
  rm -rf "$OUT"; mkdir "$OUT"
}

not_run() { ORDER+=("$1"); FILEOF[$1]=$2; KINDOF[$1]=$3; SHOWN[$1]=$4; NOTE[$1]=$5; }

FLOORS=(cat wc copy ffiles fstdout)
declare -A FLOOR_TITLE=([cat]="× cat" [wc]="× wc -l" [copy]="× copy" [ffiles]="× floor files" [fstdout]="× floor stdout")

floors() {  # FILEKEY FILE NAME
  local f=$1 file=$2 name=$3
  measure "$f.cat" "$f" floor "cat $name > /dev/null" 0 --stdout /dev/null cat "$file"
  measure "$f.wc" "$f" floor "wc -l $name" 0 --stdout /dev/null wc -l "$file"
  measure "$f.copy" "$f" floor "cat $name > OUT/copy" 0 --stdout "$OUT/copy" cat "$file"
  measure "$f.ffiles" "$f" floor "split_floor $name OUT/p" "${SCANS[$f]}" "$SPLIT_FLOOR" "$file" "$OUT/p"
  measure "$f.fstdout" "$f" floor "split_floor $name - > /dev/null" 0 --stdout /dev/null "$SPLIT_FLOOR" "$file" -
}

# job KEY FILEKEY SHOWN EXPECTED_FILES [--stdout FILE] -- SCANSIFT-ARGS...
job() {
  local key=$1 f=$2 shown=$3 expect=$4
  shift 4
  local redirect=()
  if [[ $1 == --stdout ]]; then redirect=(--stdout "$2"); shift 2; fi
  [[ $1 == -- ]] && shift
  if ((SCANSIFT_OK)); then
    measure "$key" "$f" job "$shown" "$expect" "${redirect[@]}" "$SCANSIFT" "$@"
  else
    not_run "$key" "$f" job "$shown" "not run (no working scansift)"
  fi
}

# floor KEY FILEKEY SHOWN EXPECTED_FILES [--stdout FILE] -- TOOL ARGS...: a
# floor program of bench/ (TOOL is its name).
floor() {
  local key=$1 f=$2 shown=$3 expect=$4
  shift 4
  local redirect=()
  if [[ $1 == --stdout ]]; then redirect=(--stdout "$2"); shift 2; fi
  [[ $1 == -- ]] && shift
  local tool=${FLOOR_BIN[$1]}
  shift
  measure "$key" "$f" floor "$shown" "$expect" "${redirect[@]}" "$tool" "$@"
}

# Output checks, run once after the timing: the floor must write the bytes
# of its job. SAME[KEY] is "same" or a MISMATCH note for the floor row.
declare -A SAME
CHECKS=()  # "FLOORKEY|JOBKEY" pairs, in order
# check_stdout FLOORKEY JOBKEY FILE TOOL-ARGS... -- SCANSIFT-ARGS...
check_stdout() {
  local fkey=$1 jkey=$2 file=$3
  shift 3
  local tool=() sargs=()
  while [[ $1 != -- ]]; do tool+=("$1"); shift; done
  shift
  sargs=("$@")
  CHECKS+=("$fkey|$jkey")
  ((CHECK && SCANSIFT_OK)) || return 0
  log "  checking ${SHOWN[$fkey]}"
  if cmp -s <("${FLOOR_BIN[${tool[0]}]}" "$file" "${tool[@]:1}") <("$SCANSIFT" "$file" - "${sargs[@]}" -v 2>/dev/null); then
    SAME[$fkey]=same
  else
    SAME[$fkey]="MISMATCH: output differs from the job's"
    NOTE[$fkey]="**MISMATCH: output differs from \`scansift $(md_escape "${SHOWN[$jkey]#scansift }")\`**"
    log "    MISMATCH"
  fi
}
# check_files FLOORKEY JOBKEY FILE FLOOR-ARGS...: per-scan files of the floor
# against those of `scansift FILE OUT/p -v`.
check_files() {
  local fkey=$1 jkey=$2 file=$3
  shift 3
  CHECKS+=("$fkey|$jkey")
  ((CHECK && SCANSIFT_OK)) || return 0
  log "  checking ${SHOWN[$fkey]}"
  rm -rf "$OUT"; mkdir -p "$OUT/s" "$OUT/f"
  "$SCANSIFT" "$file" "$OUT/s/p" -v >/dev/null 2>&1 || true
  if [[ " $* " == *" --overwrite "* ]]; then
    # Old files longer than the new text (every comment kept): the overwrite must cut them.
    "$SCANSIFT" "$file" "$OUT/f/p" -c '' -v >/dev/null 2>&1 || true
  fi
  if "${FLOOR_BIN[files_floor]}" "$file" "$OUT/f/p" "$@" && diff -rq "$OUT/s" "$OUT/f" >/dev/null; then
    SAME[$fkey]=same
  else
    SAME[$fkey]="MISMATCH: files differ from the job's"
    NOTE[$fkey]="**MISMATCH: files differ from \`${SHOWN[$jkey]}\`**"
    log "    MISMATCH"
  fi
  rm -rf "$OUT"; mkdir "$OUT"
}

md_escape() { local s=${1//|/\\|}; printf '%s' "$s"; }

COLS_NAMES='#,@,=,Monitor,Detector,Theta'
COLS_NUMBERS='1,3,5,-1'

log "timing on $(basename "$BIG"): $RUNS runs after a warm-up"
floors big "$BIG" FILE
job big.files big "scansift FILE OUT/p -v" "${SCANS[big]}" -- "$BIG" "$OUT/p" -v
floor big.ff0 big "files_floor FILE OUT/p" "${SCANS[big]}" -- files_floor "$BIG" "$OUT/p"
floor big.ff2 big "files_floor FILE OUT/p --threads 2" "${SCANS[big]}" -- files_floor "$BIG" "$OUT/p" --threads 2
floor big.ff4 big "files_floor FILE OUT/p --threads 4" "${SCANS[big]}" -- files_floor "$BIG" "$OUT/p" --threads 4
if ((SCANSIFT_OK)); then
  PREP=("$SCANSIFT" "$BIG" "$OUT/p" -v)
  job big.rerun big "scansift FILE OUT/p -v (second run, OUT holds the first)" "${SCANS[big]}" -- "$BIG" "$OUT/p" -v
  PREP=("$SCANSIFT" "$BIG" "$OUT/p" -c '' -v)
  job big.rerun2 big "scansift FILE OUT/p -v (second run, OUT holds other text: the files of -c '')" \
    "${SCANS[big]}" -- "$BIG" "$OUT/p" -v
  PREP=("$SCANSIFT" "$BIG" "$OUT/p" -v)
  floor big.ffre big "files_floor FILE OUT/p (second run)" "${SCANS[big]}" -- files_floor "$BIG" "$OUT/p"
  floor big.ffover big "files_floor FILE OUT/p --overwrite (second run)" "${SCANS[big]}" -- \
    files_floor "$BIG" "$OUT/p" --overwrite
  PREP=()
else
  not_run big.rerun big job "scansift FILE OUT/p -v (second run)" "not run (no working scansift)"
  not_run big.rerun2 big job "scansift FILE OUT/p -v (second run over other text)" "not run (no working scansift)"
fi
job big.one big "scansift FILE OUT/all -2 -v" 1 -- "$BIG" "$OUT/all" -2 -v
job big.stdout big "scansift FILE - -v > /dev/null" 0 --stdout /dev/null -- "$BIG" - -v
job big.last big "scansift FILE - -s $LAST_BIG -S -v > /dev/null" 0 --stdout /dev/null -- "$BIG" - -s "$LAST_BIG" -S -v
job big.cols big "scansift FILE - -w '$COLS_NAMES' -v > /dev/null" 0 --stdout /dev/null -- \
  "$BIG" - -w "$COLS_NAMES" -v
floor big.fcols big "columns_floor FILE '$COLS_NAMES' > /dev/null" 0 --stdout /dev/null -- \
  columns_floor "$BIG" "$COLS_NAMES"
job big.nums big "scansift FILE - -w $COLS_NUMBERS -v > /dev/null" 0 --stdout /dev/null -- \
  "$BIG" - -w "$COLS_NUMBERS" -v
floor big.fnums big "columns_floor FILE $COLS_NUMBERS > /dev/null" 0 --stdout /dev/null -- \
  columns_floor "$BIG" "$COLS_NUMBERS"
if ((PEERS)); then
  if [[ -n $AWK ]]; then
    AWK_PROG='/^#S/ { if (f) close(f); f = sprintf("%s%02d", p, ++n) } f { print > f }'
    measure big.awk big peer "$(basename "$AWK") -v p=OUT/a '$AWK_PROG' FILE" "${SCANS[big]}" \
      "$AWK" -v p="$OUT/a" "$AWK_PROG" "$BIG"
  else
    not_run big.awk big peer "awk per-scan files" "not run (no awk)"
  fi
  if [[ -n $CSPLIT ]]; then
    # csplit also writes the file header as its first piece.
    measure big.csplit big peer "csplit -s -z -n 6 -f OUT/c FILE '/^#S/' '{*}'" "$((SCANS[big] + 1))" \
      "$CSPLIT" -s -z -n 6 -f "$OUT/c" "$BIG" '/^#S/' '{*}'
  else
    not_run big.csplit big peer "csplit" "not run (no csplit)"
  fi
fi

log "timing on $(basename "$MCA")"
floors mca "$MCA" MCAFILE
job mca.default mca "scansift MCAFILE - -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -v
job mca.columns mca "scansift MCAFILE - -Py -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -Py -v
floor mca.fcopy mca "copy_floor MCAFILE > /dev/null" 0 --stdout /dev/null -- copy_floor "$MCA"
job mca.at mca "scansift MCAFILE - -P@A -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -P@A -v
floor mca.fat mca "copy_floor MCAFILE --at > /dev/null" 0 --stdout /dev/null -- copy_floor "$MCA" --at
job mca.every mca "scansift MCAFILE - -Pe 4 -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -Pe 4 -v
floor mca.fevery mca "walk_floor MCAFILE --every 4 > /dev/null" 0 --stdout /dev/null -- walk_floor "$MCA" --every 4
job mca.roi mca "scansift MCAFILE - -Pr 100 600 -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -Pr 100 600 -v
floor mca.froi mca "walk_floor MCAFILE --region 100 600 > /dev/null" 0 --stdout /dev/null -- \
  walk_floor "$MCA" --region 100 600
job mca.region mca "scansift MCAFILE - -Pr 100 600 -PR -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -Pr 100 600 -PR -v
floor mca.fregion mca "rows_floor MCAFILE --region 100 600 > /dev/null" 0 --stdout /dev/null -- \
  rows_floor "$MCA" --region 100 600
job mca.integ mca "scansift MCAFILE - -PI 100:400,500:600 -Pr 1 0 -v > /dev/null" 0 --stdout /dev/null -- \
  "$MCA" - -PI 100:400,500:600 -Pr 1 0 -v
floor mca.finteg mca "integrate_floor MCAFILE 100:400,500:600 > /dev/null" 0 --stdout /dev/null -- \
  integrate_floor "$MCA" 100:400,500:600
job mca.smooth mca "scansift MCAFILE - -Pa 5 -Pe 4 -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -Pa 5 -Pe 4 -v
floor mca.fsmooth mca "smooth_floor MCAFILE 5 4 > /dev/null" 0 --stdout /dev/null -- smooth_floor "$MCA" 5 4
job mca.rows mca "scansift MCAFILE - -PR -v > /dev/null" 0 --stdout /dev/null -- "$MCA" - -PR -v
floor mca.frows mca "rows_floor MCAFILE > /dev/null" 0 --stdout /dev/null -- rows_floor "$MCA"

log "checking the floors' output against the jobs'"
check_files big.ff0 big.files "$BIG"
check_files big.ff2 big.files "$BIG" --threads 2
check_files big.ff4 big.files "$BIG" --threads 4
check_files big.ffover big.rerun "$BIG" --overwrite
check_stdout big.fcols big.cols "$BIG" columns_floor "$COLS_NAMES" -- -w "$COLS_NAMES"
check_stdout big.fnums big.nums "$BIG" columns_floor "$COLS_NUMBERS" -- -w "$COLS_NUMBERS"
check_stdout mca.fcopy mca.columns "$MCA" copy_floor -- -Py
check_stdout mca.fat mca.at "$MCA" copy_floor --at -- -P@A
check_stdout mca.fevery mca.every "$MCA" walk_floor --every 4 -- -Pe 4
check_stdout mca.froi mca.roi "$MCA" walk_floor --region 100 600 -- -Pr 100 600
check_stdout mca.fregion mca.region "$MCA" rows_floor --region 100 600 -- -Pr 100 600 -PR
check_stdout mca.finteg mca.integ "$MCA" integrate_floor 100:400,500:600 -- -PI 100:400,500:600 -Pr 1 0
check_stdout mca.fsmooth mca.smooth "$MCA" smooth_floor 5 4 -- -Pa 5 -Pe 4
check_stdout mca.frows mca.rows "$MCA" rows_floor -- -PR

# ---- report ---------------------------------------------------------------

cpu_model() {
  local m
  m=$(grep -m1 -E '^(model name|Hardware|Processor)' /proc/cpuinfo 2>/dev/null | cut -d: -f2- | sed 's/^ *//')
  [[ -n $m ]] || m=$(lscpu 2>/dev/null | sed -n 's/^Model name: *//p' | head -n 1)
  echo "${m:-unknown}"
}

report() {
  local f fkey key
  echo "## Benchmark $(date -u '+%Y-%m-%d %H:%M UTC')"
  echo
  echo "- machine: $(nproc) CPUs, $(cpu_model), $(uname -sr)"
  echo "- FILE: $(printf "%'d" "${BYTES[big]}") bytes, ${SCANS[big]} scans (make_input --size $SIZE --seed 1); last scan $LAST_BIG"
  echo "- MCAFILE: $(printf "%'d" "${BYTES[mca]}") bytes, ${SCANS[mca]} scans, 1024-channel spectra (make_input --size $MCA_SIZE --mca 1024 --seed 2)"
  if ((SCANSIFT_OK)); then
    echo "- scansift: $SCANSIFT (commit $(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown))"
  else
    echo "- scansift: not run (no working $SCANSIFT)"
  fi
  echo "- median of $RUNS runs after one warm-up; MB/s = 10^6 input bytes per second; × floor = time / floor time on the same file (1.00: as fast as the floor); RSS = largest peak resident set of the runs; OUT is emptied before every run"
  for fkey in big mca; do
    echo
    if [[ $fkey == big ]]; then echo "### FILE (no spectra)"; else echo "### MCAFILE (1024 channels)"; fi
    echo
    printf '| kind | command | s | MB/s |'
    for f in "${FLOORS[@]}"; do printf ' %s |' "${FLOOR_TITLE[$f]}"; done
    printf ' RSS MiB | note |\n|---|---|--:|--:|'
    for f in "${FLOORS[@]}"; do printf -- '--:|'; done
    printf -- '--:|---|\n'
    for key in "${ORDER[@]}"; do
      [[ ${FILEOF[$key]} == "$fkey" ]] || continue
      # shellcheck disable=SC2016 # the backquotes are markdown
      printf '| %s | `%s` |' "${KINDOF[$key]}" "$(md_escape "${SHOWN[$key]}")"
      if [[ -z ${MEDIAN[$key]:-} ]]; then
        printf ' |'
        for f in "${FLOORS[@]}"; do printf ' |'; done
        printf ' | | %s |\n' "${NOTE[$key]:-failed}"
        continue
      fi
      awk -v t="${MEDIAN[$key]}" -v b="${BYTES[$fkey]}" 'BEGIN { printf " %.3f | %.0f |", t, b / 1e6 / t }'
      for f in "${FLOORS[@]}"; do
        local base=${MEDIAN[$fkey.$f]:-}
        if [[ -n $base ]]; then
          awk -v t="${MEDIAN[$key]}" -v b="$base" 'BEGIN { if (b > 0) printf " %.2f |", t / b; else printf " - |" }'
        else
          printf ' - |'
        fi
      done
      awk -v k="${RSS[$key]}" 'BEGIN { printf " %.1f |", k / 1024 }'
      printf ' %s |\n' "${NOTE[$key]:-}"
    done
  done
}

# JOB|FLOOR|TARGET|WHAT: the second table. TARGET is the largest time ratio
# job / floor that meets the target, or - for a row that only informs.
TARGETS=(
  "big.files|big.ffiles|0.70|per-scan files (writer threads) against the single-threaded split_floor"
  "big.files|big.ffiles|1.25|per-scan files against split_floor (the earlier target)"
  "big.rerun|big.files|1.20|a second run over its own output against a first run"
  "big.rerun2|big.files|-|a second run over files of other text (every file replaced) against a first run"
  "big.stdout|big.fstdout|1.20|standard output against split_floor to stdout"
  "big.one|big.copy|1.30|-2 (one file) against cat to a file"
  "big.last|big.wc|1.50|late scan (-s N -S) against wc -l"
  "big.cols|big.fcols|1.10|-w by names"
  "big.nums|big.fnums|1.10|-w by numbers"
  "mca.columns|mca.fcopy|1.10|-Py"
  "mca.at|mca.fat|1.10|-P@A"
  "mca.every|mca.fevery|1.20|-Pe 4 (walk)"
  "mca.roi|mca.froi|1.20|-Pr 100 600 (walk)"
  "mca.rows|mca.frows|1.20|-PR (rows)"
  "mca.region|mca.fregion|1.20|-Pr 100 600 -PR (rows)"
  "mca.integ|mca.finteg|1.20|-PI (integration)"
  "mca.smooth|mca.fsmooth|1.20|-Pa 5 -Pe 4 (smoothing)"
  "big.ff0|big.ffiles|-|floor: per-scan files with scansift's bytes, one thread, against split_floor"
  "big.ff2|big.ffiles|-|floor: 2 writer threads against split_floor"
  "big.ff4|big.ffiles|-|floor: 4 writer threads against split_floor"
  "big.ffre|big.ff0|-|floor: second run with O_TRUNC against its first run"
  "big.ffover|big.ff0|-|floor: second run, open without O_TRUNC, write, ftruncate, against its first run"
)

seconds() { if [[ -n $1 ]]; then awk -v t="$1" 'BEGIN { printf "%.3f", t }'; else printf -- -; fi; }

targets_report() {
  local row job fl limit what
  echo
  echo "### Against the floors"
  echo
  echo "× floor = job time / floor time in the same run (the medians); paired = the median of $PAIRS ratios of the job and its floor run in turn, on which a target is judged (the medians' ratio without pairs); \"same bytes\": the floor's output compared with the job's (cmp, diff -r)."
  echo
  echo '| what | job | s | floor | s | × floor | paired | target | met | same bytes |'
  echo '|---|---|--:|---|--:|--:|--:|--:|---|---|'
  for row in "${TARGETS[@]}"; do
    IFS='|' read -r job fl limit what <<<"$row"
    local js=${MEDIAN[$job]:-} fs=${MEDIAN[$fl]:-} pr=${PAIRED[$job|$fl]:-}
    # shellcheck disable=SC2016 # the backquotes are markdown
    printf '| %s | `%s` | %s | `%s` | %s |' "$what" "$(md_escape "${SHOWN[$job]:-$job}")" "$(seconds "$js")" \
      "$(md_escape "${SHOWN[$fl]:-$fl}")" "$(seconds "$fs")"
    if [[ -n $js && -n $fs ]]; then
      awk -v t="$js" -v b="$fs" -v p="$pr" -v l="$limit" 'BEGIN {
        r = b > 0 ? t / b : 0
        judged = p != "" ? p + 0 : r
        printf " %.2f | %s | %s | %s |", r, (p != "" ? sprintf("%.2f", p) : "-"), (l == "-" ? "-" : "≤ " l),
          (l == "-" ? "-" : (judged <= l + 0 ? "met" : "**missed**")) }'
    else
      printf ' - | - | %s | - |' "$limit"
    fi
    printf ' %s |\n' "${SAME[$job]:-${SAME[$fl]:--}}"
  done
  local key most=0
  for key in "${ORDER[@]}"; do
    [[ ${KINDOF[$key]} == job && -n ${RSS[$key]:-} ]] || continue
    if ((RSS[$key] > most)); then most=${RSS[$key]}; fi
  done
  awk -v k="$most" 'BEGIN { printf "| peak RSS of the jobs | | %.1f MiB | | | | | ≤ 16 MiB | %s | |\n", k / 1024, (k <= 16384 ? "met" : "**missed**") }'
}

if ((PAIRS > 0)); then
  log "pairs: each target's job and floor in turn, $PAIRS times"
  for row in "${TARGETS[@]}"; do
    IFS='|' read -r job fl limit what <<<"$row"
    [[ $limit != - && -n ${MEDIAN[$job]:-} && -n ${MEDIAN[$fl]:-} ]] || continue
    log "  $what"
    pair_ratio "$job" "$fl"
  done
fi

{ report; targets_report; } | tee "$WORK/results.md"
