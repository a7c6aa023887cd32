# bash completion for scansift(1)
#
#   scansift input_spec_file [ - | out_files_name [out_files_extension] ] [options]
#
# The input file and the argument of -PM complete to file names, the output
# name to "-" or a directory, and the option positions to the option names.
# Numeric and free-text option arguments get no completion. The long options
# are offered wherever an option may stand, and for a first word that begins
# with "--".

# The long options (not on the usage screen), one word each.
_scansift_long_options='--help --version --list --csv --tsv --scan --last'

# Number of arguments that each option consumes; options not listed take none.
_scansift_option_arity() {
    case $1 in
        -r | -Pr) echo 2 ;;
        -s | -f | -t | -R | -T | -c | -w | -b | -PMCADEV | -Pe | -Pa | -PI | -P0 | -P1 | -PM | --scan) echo 1 ;;
        *) echo 0 ;;
    esac
}

# Fills _scansift_words and _scansift_cword from COMP_WORDS, gluing back the
# pieces that bash splits off at the characters of COMP_WORDBREAKS (the = and :
# in "-w =,det", "-R 8:12" or a file name a:b.spec) when no blank stands
# between them in the command line. _scansift_prefix is the part of the glued
# current word that readline keeps (up to its last break character); it is
# cut off the matches again.
_scansift_split_words() {
    local line=${COMP_LINE:0:COMP_POINT} word i glue=0
    _scansift_words=()
    for ((i = 0; i <= COMP_CWORD && i < ${#COMP_WORDS[@]}; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $line == [[:space:]]* || i -eq 0 ]]; then
            line=${line#"${line%%[![:space:]]*}"}
            glue=0
        else
            glue=1
        fi
        line=${line#"$word"}
        if ((glue)); then
            _scansift_words[${#_scansift_words[@]} - 1]+=$word
        else
            _scansift_words+=("$word")
        fi
    done
    _scansift_cword=$((${#_scansift_words[@]} - 1))
    # A current piece made of break characters only leaves readline an
    # empty word.
    word=${COMP_WORDS[COMP_CWORD]}
    local breaks=${COMP_WORDBREAKS:-" =:"}
    [[ -n $word && -z ${word//[$breaks]/} ]] && word=
    _scansift_prefix=${_scansift_words[_scansift_cword]%"$word"}
}

# _scansift_compgen ARGS...: COMPREPLY = compgen ARGS -- current word, with
# the kept prefix removed from every match.
_scansift_compgen() {
    mapfile -t COMPREPLY < <(compgen "$@" -- "$cur")
    if [[ -n $_scansift_prefix ]]; then
        COMPREPLY=("${COMPREPLY[@]#"$_scansift_prefix"}")
    fi
}

_scansift_files() {
    compopt -o filenames 2>/dev/null
    _scansift_compgen "$1"
}

_scansift() {
    local options='-s -r -f -t -R -T -S -1 -2 -3 -4 -b -B -H -# -c -i
        -Pn -Py -PMCADEV -Pr -Pe -Pa -PI -P@A -PR -P0 -P1 -PM -v -w -L'
    local -a _scansift_words
    local _scansift_cword _scansift_prefix
    _scansift_split_words
    local cword=$_scansift_cword cur=${_scansift_words[_scansift_cword]}
    COMPREPLY=()

    # Positional arguments: the input, the output name, maybe an extension.
    if ((cword == 1)); then
        if [[ $cur == --* ]]; then
            _scansift_compgen -W "$_scansift_long_options"
        else
            _scansift_files -f
        fi
        return
    fi
    if ((cword == 2)); then
        if [[ $cur == -* ]]; then
            _scansift_compgen -W "- -L $_scansift_long_options"
        else
            _scansift_files -d
        fi
        return
    fi
    local first=3
    if [[ ${_scansift_words[2]} != - ]]; then
        if ((cword == 3)) && [[ $cur != -* ]]; then
            return # the extension: free text
        fi
        if [[ ${_scansift_words[3]} != -* ]]; then
            first=4
        fi
    fi

    # Options: each one swallows its arguments, whatever they look like.
    local i=$first n
    while ((i < cword)); do
        n=$(_scansift_option_arity "${_scansift_words[i]}")
        if ((i + n >= cword)); then
            # The cursor is on an argument of this option.
            [[ ${_scansift_words[i]} == -PM ]] && _scansift_files -f
            return
        fi
        ((i += n + 1))
    done
    _scansift_compgen -W "$options $_scansift_long_options"
}

complete -F _scansift scansift
