#!/usr/bin/env bash
# Runs one case of cases.txt: dosrun in a fresh directory laid out with the
# files that the programs open, then its stdout, stderr, exit status and the
# files named in the case are compared with what the case expects.
# usage: run_case.sh DOSRUN PROGRAM_DIR CASES WORK_DIR CASE
set -u
dosrun=$1 programs=$2 cases=$3 work=$4 name=$5

row=$(grep -E "^$name +\|" "$cases")
if [ -z "$row" ]; then echo "no case $name in $cases"; exit 1; fi
IFS='|' read -r _ args input status stdout stderr files <<<"$row"
trim() { local s=$1; s=${s#"${s%%[! ]*}"}; printf '%s' "${s%"${s##*[! ]}"}"; }
args=$(trim "$args") input=$(trim "$input") status=$(trim "$status")
stdout=$(trim "$stdout") stderr=$(trim "$stderr") files=$(trim "$files")
stderr=${stderr//PROGRAMS/$programs}  # messages name the programs by their path

# The directory that the program sees, and a file beside it.
box=$work/$name/box
rm -rf "$work/$name" && mkdir -p "$box/sub" || exit 1
printf 'line one\n' >"$box/in.txt"
printf 'deep\n' >"$box/sub/deep.txt"
printf 'XXXXXXXX' >"$box/out.txt"
printf 'abcdef' >"$box/rw.txt"
printf 'secret\n' >"$work/$name/outside.txt"
ln -s ../outside.txt "$box/link.txt"
ln -s .. "$box/up"
printf '%b' "$input" >"$work/$name/stdin"

# @NAME stands for a test program.
argv=()
for word in $args; do
  case $word in @*) argv+=("$programs/${word#@}") ;; *) argv+=("$word") ;; esac
done
(cd "$box" && "$dosrun" "${argv[@]}" <"$work/$name/stdin" >"$work/$name/stdout" 2>"$work/$name/stderr")
got=$?

failed=0
expect() { # what, expected text (printf %b), file holding the actual text
  if ! cmp -s <(printf '%b' "$2") "$3"; then
    echo "$name: $1 differs"
    echo "  expected: $(printf '%b' "$2" | od -An -c | tr -s ' \n' ' ' | head -c 600)"
    echo "  actual:   $(od -An -c <"$3" | tr -s ' \n' ' ' | head -c 600)"
    failed=1
  fi
}
[ "$got" = "$status" ] || { echo "$name: status $got, expected $status"; failed=1; }
expect stdout "$stdout" "$work/$name/stdout"
expect stderr "$stderr" "$work/$name/stderr"
# files: NAME=CONTENT checks the file, NAME! checks that there is none.
IFS=',' read -r -a checks <<<"$files"
for check in "${checks[@]}"; do
  check=$(trim "$check")
  case $check in
    '') ;;
    *!) [ ! -e "$box/${check%!}" ] || { echo "$name: ${check%!} exists"; failed=1; } ;;
    *=*) expect "file ${check%%=*}" "${check#*=}" "$box/${check%%=*}" ;;
  esac
done
exit $failed
