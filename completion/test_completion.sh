#!/usr/bin/env bash
# Checks the bash completion of scansift: sources scansift.bash and runs the
# completion function on made-up command lines, as bash would on TAB with the
# cursor at the end of the line. Exits 1 if any case fails.
set -u

here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
mkdir -p gesi_mca outdir
touch abc.spec abc.txt 'x=abc.mca' 'run:2.spec' gesi_mca/gesi_013_000.mca

# shellcheck source=/dev/null
source "$here/scansift.bash"
if [[ $(complete -p scansift 2>/dev/null) != *_scansift* ]]; then
    echo "FAIL: sourcing scansift.bash does not register a completion"
    exit 1
fi

# complete_line LINE [WORD...]: prints the sorted matches for LINE. The words
# are LINE split at blanks unless given; give them where bash splits a word at
# a COMP_WORDBREAKS character such as = : or @.
complete_line() {
    COMP_LINE=$1
    COMP_POINT=${#1}
    shift
    if (($#)); then
        COMP_WORDS=("$@")
    else
        read -ra COMP_WORDS <<<"$COMP_LINE"
        [[ $COMP_LINE == *' ' ]] && COMP_WORDS+=("")
    fi
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    _scansift scansift "${COMP_WORDS[COMP_CWORD]}" "${COMP_WORDS[COMP_CWORD - 1]:-}"
    ((${#COMPREPLY[@]})) && printf '%s\n' "${COMPREPLY[@]}" | LC_ALL=C sort | paste -sd' ' -
}

# _scansift_long_options comes from scansift.bash; its words are split here.
# shellcheck disable=SC2086,SC2154
long_options=$(printf '%s\n' $_scansift_long_options | LC_ALL=C sort | paste -sd' ' -)
# shellcheck disable=SC2086
output_name_words=$(printf '%s\n' - -L $_scansift_long_options | LC_ALL=C sort | paste -sd' ' -)
# shellcheck disable=SC2086
all_options=$(printf '%s\n' -s -r -f -t -R -T -S -1 -2 -3 -4 -b -B -H -# -c -i \
    -Pn -Py -PMCADEV -Pr -Pe -Pa -PI -P@A -PR -P0 -P1 -PM -v -w -L $_scansift_long_options |
    LC_ALL=C sort | paste -sd' ' -)

passed=0 failed=0
check() { # NAME EXPECTED ACTUAL
    if [[ $2 == "$3" ]]; then
        ((passed += 1))
    else
        ((failed += 1))
        printf 'FAIL: %s\n  expected: [%s]\n  got:      [%s]\n' "$1" "$2" "$3"
    fi
}

# Positional arguments.
check "input file" "abc.spec abc.txt" "$(complete_line 'scansift ab')"
check "first word --: the long options" "$long_options" "$(complete_line 'scansift --')"
check "first word --v" "--version" "$(complete_line 'scansift --v')"
check "output name: -, -L or a long option, never other options" "$output_name_words" \
    "$(complete_line 'scansift abc.spec -')"
check "long option after options" "--help" "$(complete_line 'scansift abc.spec out -s 3 --h')"
check "output name: directories only" "outdir" "$(complete_line 'scansift abc.spec o')"
check "extension: no completion" "" "$(complete_line 'scansift abc.spec out d')"

# Option names, after every form of the positional arguments.
check "options after -" "$all_options" "$(complete_line 'scansift abc.spec - ')"
check "options after the output name" "$all_options" "$(complete_line 'scansift abc.spec out -')"
check "options after the extension" "-PMCADEV" "$(complete_line 'scansift abc.spec out dat -PMC')"
check "spectrum options" "-P0 -P1 -P@A -PI -PM -PMCADEV -PR -Pa -Pe -Pn -Pr -Py" \
    "$(complete_line 'scansift abc.spec - -P')"
check "options after a two-argument option" "-B" "$(complete_line 'scansift abc.spec out -r 1 5 -B')"

# Option arguments: none for numbers and text, file names for -PM.
check "numeric argument" "" "$(complete_line 'scansift abc.spec out -s ')"
check "second argument of -r" "" "$(complete_line 'scansift abc.spec out -r 1 ')"
check "-PM prefix" "gesi_mca/gesi_013_000.mca" "$(complete_line 'scansift abc.spec - -PM gesi_mca/g')"
check "an option taken as argument of -T" "" "$(complete_line 'scansift abc.spec out -T -PM ab')"

# Words that bash splits at = : @ are glued back; matches are given relative to
# the piece that readline completes.
check "-w =,det before -PM" "abc.spec abc.txt" \
    "$(complete_line 'scansift abc.spec out -w =,det -PM ab' scansift abc.spec out -w = ,det -PM ab)"
check "input name with a colon" "$output_name_words" \
    "$(complete_line 'scansift run:2.spec -' scansift run : 2.spec -)"
check "-PM file with = after the break" "abc.mca" \
    "$(complete_line 'scansift abc.spec out -PM x=a' scansift abc.spec out -PM x = a)"
check "-PM file with = at the break" "abc.mca" \
    "$(complete_line 'scansift abc.spec out -PM x=' scansift abc.spec out -PM x =)"
check "-P@A at the break" "A" "$(complete_line 'scansift abc.spec - -P@' scansift abc.spec - -P @)"

echo "completion: $passed passed, $failed failed"
((failed == 0))
