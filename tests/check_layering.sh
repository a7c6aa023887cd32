#!/bin/sh
# The folders of src/ depend on each other in one direction only:
#
#   base  <-  text  <-  io  <-  format  <-  output, columns, spectra  <-  run  <-  main.cc, python
#
# Each file may include headers of its own folder and of the folders to its
# left; output, columns and spectra do not include each other. Unit tests
# (*_test.cc) may also include the test helpers of tests/support/. Prints
# every include that breaks this and fails; run by CTest (docs.layering).
src=${1:?usage: check_layering.sh SRC_DIR}
status=0
allowed() {
  case $1 in
    base) echo "base" ;;
    text) echo "base text" ;;
    io) echo "base text io" ;;
    format) echo "base text io format" ;;
    output|columns|spectra) echo "base text io format $1" ;;
    run) echo "base text io format output columns spectra run" ;;
    main.cc) echo "run" ;;
    python) echo "base text io format output columns spectra run python" ;;
  esac
}
for file in $(cd "$src" && find . -name '*.h' -o -name '*.cc' | sed 's|^\./||' | sort); do
  case $file in
    */*) folder=${file%%/*} ;;
    *) folder=$file ;;
  esac
  ok=$(allowed "$folder")
  case $file in *_test.cc) ok="$ok support" ;; esac
  [ -n "$(allowed "$folder")" ] || { echo "$file: folder $folder has no place in the layering"; status=1; continue; }
  for used in $(sed -n 's|^#include "\([a-z_]*\)/.*|\1|p' "$src/$file" | sort -u); do
    case " $ok " in
      *" $used "*) ;;
      *) echo "$file includes a header of $used/ (allowed: $ok)"; status=1 ;;
    esac
  done
done
[ $status -eq 0 ] && echo "layering holds: $(cd "$src" && find . -name '*.h' -o -name '*.cc' | wc -l) files"
exit $status
