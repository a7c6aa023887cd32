# Functions shared by the benchmark scripts (run_bench.sh, compressed_bench.sh).
# A script reads its own options, then sources this file:
#
#   . "$(dirname "${BASH_SOURCE[0]}")/bench_lib.sh"
#
# Sets ROOT (the checkout) and uses the script's BUILD and KEEP; messages are
# prefixed with the name of the script that sourced it.

# shellcheck shell=bash

BENCH_SCRIPT=${0##*/}
ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

log() { echo "$*" >&2; }

# Makes BUILD absolute: the folder as given, else the one of that name in the
# checkout; exits 1 when there is neither.
resolve_build() {
  if [[ ! -d $BUILD && -d $ROOT/$BUILD ]]; then BUILD=$ROOT/$BUILD; fi
  [[ -d $BUILD ]] || { log "$BENCH_SCRIPT: build directory $BUILD not found (cmake -B $BUILD && cmake --build $BUILD)"; exit 1; }
  BUILD=$(cd "$BUILD" && pwd)
}

# find_tool NAME: the path of a program built in BUILD (bench/ first); status 1
# when there is none.
find_tool() {
  local name=$1 dir
  for dir in "$BUILD/bench" "$BUILD"; do
    if [[ -x $dir/$name && ! -d $dir/$name ]]; then echo "$dir/$name"; return 0; fi
  done
  return 1
}

# build_tools NAME...: builds the targets NAME... in BUILD when find_tool
# misses one of them; exits 1 when that fails.
build_tools() {
  local t
  for t in "$@"; do
    find_tool "$t" >/dev/null && continue
    log "building the benchmark tools in $BUILD"
    cmake --build "$BUILD" --target "$@" >&2 || { log "$BENCH_SCRIPT: cannot build $* in $BUILD"; exit 1; }
    return 0
  done
}

# make_work PREFIX: a new temporary folder in WORK, removed when the script
# exits unless KEEP is 1.
make_work() {
  WORK=$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")
  trap cleanup EXIT
}
cleanup() {
  if ((KEEP)); then log "kept $WORK"; else rm -rf "$WORK"; fi
}

# The median of the numbers on standard input, one a line.
median() { sort -g | awk '{v[NR] = $1} END {if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

# last_scan FILE: the number of the last scan; looks at the end of the file
# first, then at the whole file.
last_scan() {
  local n
  n=$(tail -c 8388608 "$1" | grep -a '^#S ' | tail -n 1 | awk '{print $2}' || true)
  [[ -n $n ]] || n=$(grep -a '^#S ' "$1" | tail -n 1 | awk '{print $2}' || true)
  echo "$n"
}

# parse_timeit LINE: WALL (seconds), RSS_KIB and STATUS from the line timeit
# prints; status 1 when LINE is not such a line.
parse_timeit() {
  [[ $1 =~ wall=([0-9.]+)\ rss_kib=([0-9]+).*status=([0-9]+) ]] || return 1
  # shellcheck disable=SC2034 # read by the scripts
  WALL=${BASH_REMATCH[1]} RSS_KIB=${BASH_REMATCH[2]} STATUS=${BASH_REMATCH[3]}
}
