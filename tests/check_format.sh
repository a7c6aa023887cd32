#!/bin/sh
# Every C and C++ file of the tree is formatted as .clang-format says
# (clang-format --dry-run on the files git tracks). Without clang-format the
# check is skipped (status 77), except in CI, where a missing clang-format is
# an error. Run by CTest (docs.format); `clang-format -i FILE` mends a file.
root=${1:?usage: check_format.sh SOURCE_DIR}
cd "$root" || exit 1
if ! command -v clang-format >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then echo "clang-format is not installed (needed in CI)"; exit 1; fi
  echo "SKIPPED: clang-format is not installed; the formatting was not checked"; exit 77
fi
if ! command -v git >/dev/null 2>&1 || ! git rev-parse --git-dir >/dev/null 2>&1; then
  echo "SKIPPED: not a git checkout"; exit 77
fi
files=$(git ls-files '*.cc' '*.h' '*.c')
bad=""
for f in $files; do
  [ -f "$f" ] || continue
  clang-format --dry-run -Werror "$f" >/dev/null 2>&1 || bad="$bad $f"
done
if [ -n "$bad" ]; then
  echo "not formatted as .clang-format says (clang-format -i FILE):$bad"
  exit 1
fi
echo "$(printf '%s\n' $files | wc -l) files formatted"
