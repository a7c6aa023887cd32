# Installation layout, the Debian package, and the tests of the installed
# documentation (label "docs").
#
#   cmake --install <build> --prefix /usr/local
#   cpack --config <build>/CPackConfig.cmake   # <build>/scansift_<version>_<arch>.deb

include(GNUInstallDirs)

# The manual page gets the version of project() in its .TH line; it is
# installed compressed with "gzip -9n" (no name, no time stamp), as Debian
# wants it and man(1) reads it everywhere.
set(SCANSIFT_MAN_PAGE ${PROJECT_BINARY_DIR}/doc/scansift.1)
set(SCANSIFT_MAN_PAGE_GZ ${SCANSIFT_MAN_PAGE}.gz)
configure_file(${PROJECT_SOURCE_DIR}/doc/scansift.1 ${SCANSIFT_MAN_PAGE} @ONLY)
add_custom_command(OUTPUT ${SCANSIFT_MAN_PAGE_GZ}
  COMMAND sh -c [=[gzip -9n <"$1" >"$2.tmp" && mv "$2.tmp" "$2"]=] sh
          ${SCANSIFT_MAN_PAGE} ${SCANSIFT_MAN_PAGE_GZ}
  DEPENDS ${SCANSIFT_MAN_PAGE}
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_target(scansift_man_page ALL DEPENDS ${SCANSIFT_MAN_PAGE_GZ})

set(SCANSIFT_COPYRIGHT ${PROJECT_SOURCE_DIR}/doc/copyright)
set(SCANSIFT_BASH_COMPLETION ${PROJECT_SOURCE_DIR}/completion/scansift.bash)
set(SCANSIFT_BASH_COMPLETION_DIR ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)

install(TARGETS scansift RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${SCANSIFT_MAN_PAGE_GZ} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# share/doc/scansift/copyright, where Debian looks for a package's licence.
install(FILES ${SCANSIFT_COPYRIGHT} DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES ${SCANSIFT_BASH_COMPLETION}
  DESTINATION ${SCANSIFT_BASH_COMPLETION_DIR}
  RENAME scansift)

# --- Debian package --------------------------------------------------------

set(SCANSIFT_DEB_MAINTAINER "scansift developers <scansift@example.org>"
  CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME scansift)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "scansift developers")
set(CPACK_PACKAGE_CONTACT ${SCANSIFT_DEB_MAINTAINER})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
  "split SPEC X-ray diffraction data files into their scans")
string(CONCAT CPACK_PACKAGE_DESCRIPTION
  "scansift reads a data file written by the SPEC X-ray diffraction and\n"
  "data-acquisition program and writes each selected scan to its own file,\n"
  "all of them to one file, or to standard output for plotting programs such\n"
  "as gnuplot. It selects scans by number, range or command, reduces the data\n"
  "lines to chosen columns (by number or by motor and detector name), filters\n"
  "the scan header lines, and reduces and reformats PSD/MCA spectra stored in\n"
  "the spec file or in separate files.")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The package and cpack's scratch folder go into the build folder, wherever
# cpack is run from (by default they land in the current directory, which is
# often the source tree).
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR})
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${SCANSIFT_DEB_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# dpkg-shlibdeps works offline from the dpkg database and yields the exact
# versions of the libraries the binary needs; without it, name them
# unversioned (the compression libraries this build links, by their Debian
# package names).
find_program(SCANSIFT_DPKG_SHLIBDEPS dpkg-shlibdeps)
if(SCANSIFT_DPKG_SHLIBDEPS)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
else()
  set(_depends "libc6, libstdc++6")
  set(_packages isal libisal2 zlib zlib1g bzip2 libbz2-1.0 lzma liblzma5 zstd libzstd1)
  foreach(library ${SCANSIFT_COMPRESSION_LIBRARIES})
    list(FIND _packages ${library} at)
    if(at GREATER_EQUAL 0)
      math(EXPR at "${at} + 1")
      list(GET _packages ${at} package)
      string(APPEND _depends ", ${package}")
    endif()
  endforeach()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "${_depends}")
endif()
include(CPack)

# --- Tests of the documentation and of the installation --------------------
# The documentation tests carry the label "docs"; the three that install,
# package or build the whole tree again (docs.install, docs.deb,
# docs.build_without_gtest) carry "packaging" instead: they take most of a
# minute, so plain `make test` leaves them out and `make test-packaging`
# (run by .ci/run) runs them.

if(SCANSIFT_BUILD_TESTS)
  # The man page must format without a single warning. Without groff the test
  # is skipped, except in CI, where a missing groff is an error; mandoc's
  # stricter lint runs in addition where it is installed.
  add_test(NAME docs.man_lint
    COMMAND sh -c [=[
if ! command -v groff >/dev/null 2>&1; then
  if [ -n "${CI:-}" ]; then echo "groff is not installed (needed in CI)"; exit 1; fi
  echo "SKIPPED: groff is not installed; the man page was not checked"; exit 77
fi
warnings=$(groff -man -ww -z "$1" 2>&1 >/dev/null) || { printf '%s\n' "$warnings"; exit 1; }
if [ -n "$warnings" ]; then printf 'groff warnings:\n%s\n' "$warnings"; exit 1; fi
if command -v mandoc >/dev/null 2>&1; then
  lint=$(mandoc -Tlint -Wwarning "$1" 2>&1)
  if [ -n "$lint" ]; then printf 'mandoc warnings:\n%s\n' "$lint"; exit 1; fi
fi
echo "man page lint-clean"
]=] sh ${SCANSIFT_MAN_PAGE})
  set_tests_properties(docs.man_lint PROPERTIES LABELS docs SKIP_RETURN_CODE 77)

  add_test(NAME docs.completion
    COMMAND bash ${PROJECT_SOURCE_DIR}/completion/test_completion.sh)
  set_tests_properties(docs.completion PROPERTIES LABELS docs)

  # The option table of run/command_line.cc against the usage screen, the
  # manual page and the completion (tests/check_options.sh).
  add_test(NAME docs.options_match_usage
    COMMAND sh ${PROJECT_SOURCE_DIR}/tests/check_options.sh $<TARGET_FILE:scansift>
            $<TARGET_FILE:scansift_option_table> ${SCANSIFT_MAN_PAGE} ${SCANSIFT_BASH_COMPLETION})
  set_tests_properties(docs.options_match_usage PROPERTIES LABELS docs)

  # --version writes one line, "scansift VERSION", wherever it stands and
  # whatever else is on the command line (no file is opened, no banner
  # written), and the manual page carries the same version.
  add_test(NAME docs.version
    COMMAND sh -c [=[
program=$1 version=$2 man=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
printf 'scansift %s\n' "$version" >"$work/expected"
status=0
check() { # ARGS...: the run must write exactly the expected version line
  "$program" "$@" >"$work/out" 2>"$work/err" </dev/null
  rc=$?
  problem=
  [ $rc -eq 0 ] || problem="exit status $rc"
  [ -s "$work/err" ] && problem="${problem:+$problem; }wrote to stderr: $(cat "$work/err")"
  cmp -s "$work/expected" "$work/out" || problem="${problem:+$problem; }stdout: $(cat "$work/out")"
  if [ -n "$problem" ]; then echo "scansift $*: $problem"; status=1; fi
}
check --version
check missing.spec --version
check missing.spec - -s 1 --version
check missing.spec out dat -zz -v --version
check --version --help
check -L --version
"$program" --help --version >"$work/out" 2>/dev/null
grep -q '^scansift ' "$work/out" && { echo "--help --version: the version was written, not the usage screen"; status=1; }
grep -q "^\.TH SCANSIFT 1 .* \"scansift $version\" " "$man" ||
  { echo "the .TH line of $man does not name scansift $version"; status=1; }
[ $status -eq 0 ] && echo "version $version in --version and the man page"
exit $status
]=] sh $<TARGET_FILE:scansift> ${PROJECT_VERSION} ${SCANSIFT_MAN_PAGE})
  set_tests_properties(docs.version PROPERTIES LABELS docs)

  # Installs the build tree into a scratch prefix and runs the installed
  # program.
  add_test(NAME docs.install
    COMMAND sh -c [=[
cmake=$1 build=$2 bindir=$3 mandir=$4 completiondir=$5 docdir=$6
completion=$7 man=$8 copyright=$9
shift 9
version=$1
prefix=$(mktemp -d) || exit 1
trap 'rm -rf "$prefix"' EXIT
"$cmake" --install "$build" --prefix "$prefix" >"$prefix/install.log" 2>&1 ||
  { cat "$prefix/install.log"; echo "cmake --install failed"; exit 1; }
status=0
for f in "$bindir/scansift" "$mandir/man1/scansift.1.gz" "$completiondir/scansift" \
         "$docdir/copyright"; do
  [ -f "$prefix/$f" ] || { echo "not installed: $f"; status=1; }
done
[ -x "$prefix/$bindir/scansift" ] || { echo "not executable: $bindir/scansift"; status=1; }
cmp -s "$completion" "$prefix/$completiondir/scansift" ||
  { echo "installed completion differs from $completion"; status=1; }
gzip -dc "$prefix/$mandir/man1/scansift.1.gz" | cmp -s - "$man" ||
  { echo "installed man page is not $man compressed"; status=1; }
cmp -s "$copyright" "$prefix/$docdir/copyright" ||
  { echo "installed copyright differs from $copyright"; status=1; }
"$prefix/$bindir/scansift" -L >"$prefix/out" 2>"$prefix/err"
rc=$?
[ $rc -eq 0 ] || { echo "installed scansift -L exited with $rc"; status=1; }
grep -qxF "## Program scansift (version $version) ##" "$prefix/err" ||
  { echo "installed scansift -L wrote no banner on stderr:"; cat "$prefix/err"; status=1; }
[ -s "$prefix/out" ] && { echo "installed scansift -L wrote to stdout"; status=1; }
[ "$("$prefix/$bindir/scansift" --version)" = "scansift $version" ] ||
  { echo "installed scansift --version is not scansift $version"; status=1; }
[ $status -eq 0 ] && echo "installed and ran $prefix/$bindir/scansift"
exit $status
]=] sh ${CMAKE_COMMAND} ${PROJECT_BINARY_DIR}
      ${CMAKE_INSTALL_BINDIR} ${CMAKE_INSTALL_MANDIR} ${SCANSIFT_BASH_COMPLETION_DIR}
      ${CMAKE_INSTALL_DOCDIR} ${SCANSIFT_BASH_COMPLETION} ${SCANSIFT_MAN_PAGE}
      ${SCANSIFT_COPYRIGHT} ${PROJECT_VERSION})
  set_tests_properties(docs.install PROPERTIES LABELS packaging)

  # Builds the Debian package with cpack run from an empty directory, and
  # checks that the package went into the build folder and nothing into that
  # directory, and what the package holds: its name and version, the man page
  # compressed by "gzip -9n", the copyright file, and a program that answers
  # --version with the same version. Skipped without dpkg-deb.
  add_test(NAME docs.deb
    COMMAND sh -c [=[
cpack=$1 build=$2 version=$3 man=$4 copyright=$5
command -v dpkg-deb >/dev/null 2>&1 ||
  { echo "SKIPPED: dpkg-deb is not installed; the Debian package was not checked"; exit 77; }
run=$(mktemp -d) && unpacked=$(mktemp -d) || exit 1
trap 'rm -rf "$run" "$unpacked"' EXIT
log=$(cd "$run" && "$cpack" --config "$build/CPackConfig.cmake" 2>&1) ||
  { printf '%s\n' "$log"; echo "cpack failed"; exit 1; }
status=0
left=$(ls -A "$run")
[ -z "$left" ] || { echo "cpack wrote into the directory it was run from:" $left; status=1; }
deb=$(printf '%s\n' "$log" | sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p')
[ -f "$deb" ] || { printf '%s\n' "$log"; echo "no package named in cpack's output"; exit 1; }
[ "$(dirname "$deb")" = "$build" ] || { echo "the package is not in $build: $deb"; status=1; }
for field in "Package scansift" "Version $version"; do
  value=$(dpkg-deb -f "$deb" "${field%% *}")
  [ "$value" = "${field#* }" ] || { echo "${field%% *}: $value, not ${field#* }"; status=1; }
done
contents=$(dpkg-deb -c "$deb" | awk '{ print $6 }')
for f in ./usr/bin/scansift ./usr/share/man/man1/scansift.1.gz \
         ./usr/share/doc/scansift/copyright ./usr/share/bash-completion/completions/scansift; do
  printf '%s\n' "$contents" | grep -qxF "$f" || { echo "not in the package: $f"; status=1; }
done
if printf '%s\n' "$contents" | grep -qxF ./usr/share/man/man1/scansift.1; then
  echo "the package holds the man page uncompressed"; status=1
fi
dpkg-deb -x "$deb" "$unpacked" || exit 1
gz=$unpacked/usr/share/man/man1/scansift.1.gz
# gzip's header: magic, deflate, no flags (-n: no name), time stamp 0 (-n),
# extra flags 2 (-9: best compression).
header=$(od -An -tx1 -N9 "$gz" | tr -d ' \n')
[ "$header" = 1f8b08000000000002 ] ||
  { echo "the man page is not compressed by gzip -9n (header $header)"; status=1; }
gzip -dc "$gz" | cmp -s - "$man" || { echo "the packaged man page is not $man"; status=1; }
cmp -s "$copyright" "$unpacked/usr/share/doc/scansift/copyright" ||
  { echo "the packaged copyright differs from $copyright"; status=1; }
packaged=$("$unpacked/usr/bin/scansift" --version)
[ "$packaged" = "scansift $version" ] || { echo "packaged scansift --version: $packaged"; status=1; }
[ $status -eq 0 ] && echo "checked $deb"
exit $status
]=] sh ${CMAKE_CPACK_COMMAND} ${PROJECT_BINARY_DIR} ${PROJECT_VERSION} ${SCANSIFT_MAN_PAGE}
       ${SCANSIFT_COPYRIGHT})
  set_tests_properties(docs.deb PROPERTIES LABELS packaging SKIP_RETURN_CODE 77)

  # A machine without GoogleTest (simulated: find_package(GTest) is made to
  # fail): the default configuration stops with a message that names
  # -DSCANSIFT_BUILD_TESTS=OFF; with it, "make example" configures, builds
  # the program alone and splits the example, and the whole build and its
  # installation succeed.
  add_test(NAME docs.build_without_gtest
    COMMAND sh -c [=[
cmake=$1 source=$2 compiler=$3 version=$4
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
no_gtest="-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DCMAKE_CXX_COMPILER=$compiler"
if "$cmake" -S "$source" -B "$work/default" $no_gtest >"$work/log" 2>&1; then
  echo "configured with tests on and no GoogleTest"; exit 1
fi
grep -q 'SCANSIFT_BUILD_TESTS=OFF' "$work/log" ||
  { cat "$work/log"; echo "the failed configuration does not name SCANSIFT_BUILD_TESTS=OFF"; exit 1; }
step() { "$@" >"$work/log" 2>&1 || { cat "$work/log"; echo "failed: $*"; exit 1; }; }
jobs=$(nproc 2>/dev/null || echo 2)
# The make of an enclosing "make test" must not hand its flags on.
step env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -C "$source" example BUILD="$work/build" \
  EXAMPLE_OUT="$work/example" JOBS="$jobs" CMAKE_ARGS="-DSCANSIFT_BUILD_TESTS=OFF $no_gtest"
[ "$(cd "$work/example" && echo *)" = "demo01.dat demo02.dat demo03.dat demo04.dat demo05.dat" ] ||
  { echo "make example wrote:" $(ls "$work/example"); exit 1; }
for built in doc/scansift.1.gz bench/make_input; do
  [ -e "$work/build/$built" ] && { echo "make example built $built, which it does not run"; exit 1; }
done
step "$cmake" --build "$work/build" -j "$jobs"
step "$cmake" --install "$work/build" --prefix "$work/prefix"
[ "$("$work/prefix/bin/scansift" --version)" = "scansift $version" ] ||
  { echo "the installed scansift does not answer --version"; exit 1; }
[ -f "$work/prefix/share/man/man1/scansift.1.gz" ] || { echo "no man page installed"; exit 1; }
echo "configured, built and installed without GoogleTest"
]=] sh ${CMAKE_COMMAND} ${PROJECT_SOURCE_DIR} ${CMAKE_CXX_COMPILER} ${PROJECT_VERSION})
  set_tests_properties(docs.build_without_gtest PROPERTIES LABELS packaging)
endif()
