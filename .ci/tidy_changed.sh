#!/bin/bash
# clang-tidy (.clang-tidy) on the C++ files of src/ and tests/ that differ
# from a base commit: by default where the branch left main (on main: the
# first parent of HEAD), or the commit given (e.g. HEAD~3). Needs the compile database of a configured
# build (BUILD, default build). Fails on any finding; functions that no
# change touches are not judged.
#   .ci/tidy_changed.sh [BASE]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${BUILD:-build}
if ! command -v clang-tidy >/dev/null 2>&1; then
  echo "clang-tidy is not installed"; exit 1
fi
[ -f "$build/compile_commands.json" ] ||
  { echo "no $build/compile_commands.json: configure the build first (make build)"; exit 1; }
if [ $# -gt 0 ]; then
  base=$1
elif git rev-parse -q --verify main >/dev/null; then
  # On a branch: where it left main. On main itself: the first parent, so
  # that the last merge is judged.
  base=$(git merge-base HEAD main)
  [ "$(git rev-parse "$base")" = "$(git rev-parse HEAD)" ] && base=HEAD^1
else
  base=HEAD~1
fi
# Sources only: a header is judged through the sources that include it
# (HeaderFilterRegex), and a file that this build does not compile (a
# decoder whose library is off) has no entry in the database.
mapfile -t files < <(git diff --name-only --diff-filter=d "$base" -- 'src/*.cc' 'tests/*.cc' |
                     while read -r f; do
                       grep -qF "\"file\": \"$PWD/$f\"" "$build/compile_commands.json" && echo "$f"
                     done)
if [ ${#files[@]} -eq 0 ]; then
  echo "tidy: no C++ source changed since $(git rev-parse --short "$base")"
  exit 0
fi
echo "tidy: ${#files[@]} file(s) changed since $(git rev-parse --short "$base")"
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
# clang-tidy counts on standard error the warnings of checks that are off.
set +e
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -n 4 clang-tidy -p "$build" --quiet 2>&1 |
  grep -v '^[0-9]* warnings\? generated\.$'
tidy_status=${PIPESTATUS[1]}
set -e
[ "$tidy_status" -eq 0 ] || { echo "tidy: findings above (.clang-tidy)"; exit 1; }
echo "tidy: no findings"
