#!/bin/sh
# docs.options_match_usage: the option table of the program (printed by
# scansift_option_table from run/command_line.cc) is the list of options;
# the usage screen shows exactly its "usage" entries, the manual page
# describes every entry, the bash completion offers every entry in its place
# and counts its arguments as the table does, and the program answers none of
# them with "Wrong option".
#
#   check_options.sh PROGRAM TABLE_PROGRAM MAN_PAGE COMPLETION
program=$1 table_program=$2 man=$3 completion=$4
table=$("$table_program") || { echo "scansift_option_table failed"; exit 1; }
[ -n "$table" ] || { echo "the option table is empty"; exit 1; }
from_table=$(printf '%s\n' "$table" | awk '{ print $1 }' | sort)
table_usage=$(printf '%s\n' "$table" | awk '$3 == "usage" { print $1 }' | sort)
table_long=$(printf '%s\n' "$table" | awk '$3 == "long" { print $1 }' | sort)

usage=$("$program" 2>&1 >/dev/null)
from_usage=$(printf '%s\n' "$usage" |
  sed -n '/^ *Options:/,/^ *Examples/s/^ \{1,8\}\(-[^ .]*\).*/\1/p' | sort -u)
from_man=$(awk 'heading && /^\.BI? \\-/ { sub(/^\.BI? /, ""); gsub(/\\-/, "-"); print $1 }
                { heading = /^\.TP/ }' "$man" | sort -u)
man_long=$(awk '/^\.S[SH] / { inside = /^\.SS Long options/ }
                inside && heading && /^\.BI? \\-/ { sub(/^\.BI? /, ""); gsub(/\\-/, "-"); print $1 }
                { heading = /^\.TP/ }' "$man" | sort -u)
completion_usage=$(sed -n "/local options='/,/'/p" "$completion" |
  tr -s " '\n" '\n' | grep '^-' | sort -u)
completion_long=$(sed -n "/^_scansift_long_options='/p" "$completion" |
  tr -s " '\n" '\n' | grep '^-' | sort -u)

status=0
# compare WHAT EXPECTED GOT: reports the words missing from GOT and the extra ones.
compare() {
  missing=$(printf '%s\n' "$2" | grep -vxF -e "$3")
  extra=$(printf '%s\n' "$3" | grep -vxF -e "$2")
  if [ -n "$missing" ]; then echo "$1 lacks:" $missing; status=1; fi
  if [ -n "$extra" ]; then echo "$1 has options the table does not have there:" $extra; status=1; fi
}
for option in $table_long; do
  case $option in --?*) ;; *) echo "a long entry of the table is no long option: $option"; status=1 ;; esac
done
for option in $table_usage; do
  case $option in --*) echo "the usage screen would show a long option: $option"; status=1 ;; esac
done
compare "the usage screen" "$table_usage" "$from_usage"
compare "the manual page" "$from_table" "$from_man"
compare "the manual page's Long options section" "$table_long" "$man_long"
compare "the completion's option list" "$table_usage" "$completion_usage"
compare "the completion's _scansift_long_options" "$table_long" "$completion_long"

# The completion skips as many arguments after an option as the table says.
arity=$(bash -c '. "$1"; shift; for o; do printf "%s %s\n" "$o" "$(_scansift_option_arity "$o")"; done' \
  sh "$completion" $from_table)
expected_arity=$(printf '%s\n' "$table" | awk '{ print $1, $2 }')
wrong=$(printf '%s\n' "$expected_arity" | grep -vxF -e "$arity")
if [ -n "$wrong" ]; then
  echo "the completion counts other arguments; the table says (option arguments):"
  printf '  %s\n' "$wrong"
  status=1
fi

for option in $from_table; do
  if "$program" /dev/null - "$option" </dev/null 2>&1 >/dev/null | grep -q 'Wrong option'; then
    echo "scansift does not read $option"; status=1
  fi
done
[ $status -eq 0 ] && echo "$(printf '%s\n' "$from_table" | wc -l) options in the table, the usage screen, man page and completion"
exit $status
