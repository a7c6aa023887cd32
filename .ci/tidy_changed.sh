#!/bin/bash
# clang-tidy (.clang-tidy) on the C++ files of src/ and tests/ that differ
# from a base commit: by default where the branch left main (on main: the
# first parent of HEAD), or the commit given (e.g. HEAD~3). Needs the
# compile database of a configured build (BUILD, default build). Fails on a
# finding that a changed line lies in (for the cognitive complexity of a
# function: anywhere in that function; .ci/tidy_filter.py); code that no
# change touches is not judged.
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
if ! git rev-parse -q --verify "$base^{commit}" >/dev/null; then
  [ $# -gt 0 ] && { echo "tidy: no commit $base"; exit 1; }
  echo "tidy: no commit $base to compare with (a shallow clone?); nothing judged"
  exit 0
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
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# One clang-tidy per file, so that each file's findings stay together.
printf '%s\n' "${files[@]}" |
  xargs -P "$jobs" -I{} sh -c 'clang-tidy -p "$1" --quiet "$2" 2>/dev/null >"$3/$(echo "$2" | tr / _)"' \
    sh "$build" {} "$scratch" || true
cat "$scratch"/* | .ci/tidy_filter.py "$base" ||
  { echo "tidy: findings above, on changed lines (.clang-tidy)"; exit 1; }
echo "tidy: no findings"
