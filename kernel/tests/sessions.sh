#!/usr/bin/env bash
# Runs a table of Forth sessions through the kernel and compares what each
# session prints with the table.
#
#   sessions.sh vm  TABLE QEL KERNEL_QEL [BUILD]
#   sessions.sh dos TABLE QEL DOSBUILD DOSRUN KERNEL_QEL RTLIB_ASM
#
# "vm" runs the kernel in the toolchain's interpreter (qel r), reading the
# session from standard input in an empty directory (no qelin.txt), and
# compares what follows the toolchain's "Done" line; BUILD names the build of
# the toolchain, qel (the default) or qel16, the DOS build with its 16-bit
# int.  "dos" builds the DOS program once (qel x, then dosbuild with rtlib)
# and runs each session under dosrun; its output includes DOS's echo of the
# input.
#
# Table format, one case after another:
#   name: what the case shows          starts a case
#   in: TEXT                           one input line (repeatable)
#   out: |TEXT|                        one expected output line (repeatable),
#                                      between the first and the last "|"
#   status: N                          expected exit status (default 0)
#   only: BUILD                        the case runs for that build only
#   out@BUILD: |TEXT|                  for that build, these lines stand in
#                                      for the "out" lines (repeatable)
# Lines starting with "#" and blank lines are ignored.  Trailing line ends
# of the output are not compared.
set -euo pipefail
# shellcheck source=output.sh
source "$(dirname "$0")/output.sh"

mode=${1:?mode vm or dos}
table=${2:?table}
case $mode in
  vm)  qel=$3 kernel=$4 build=${5:-qel} ;;
  dos) qel=$3 dosbuild=$4 dosrun=$5 kernel=$6 rtlib=$7 build=dos ;;
  *) echo "unknown mode $mode" >&2; exit 2 ;;
esac

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The kernel must assemble cleanly: no source line may be reported.
(cd "$work" && "$qel" x "$kernel" kernel.asm) > "$work/assembly.txt"
if grep -q "Invalid instruction" "$work/assembly.txt"; then
  echo "kernel source has invalid lines:"; grep -A1 "Invalid instruction" "$work/assembly.txt"
  exit 1
fi
if [ "$mode" = dos ]; then
  "$dosbuild" -o "$work/kernel.exe" "$work/kernel.asm" "$rtlib" > "$work/build.txt" 2>&1 || {
    echo "dosbuild failed:"; cat "$work/build.txt"; exit 1; }
fi

run_case() { # input file -> output file, echoes the status
  local status=0
  mkdir -p "$work/run"
  if [ "$mode" = vm ]; then
    (cd "$work/run" && timeout 20 "$qel" r "$kernel" < "$1" > "$work/raw.txt") || status=$?
    sed '1,/^Done$/d' "$work/raw.txt" > "$2"
  else
    (cd "$work/run" && timeout 20 "$dosrun" "$work/kernel.exe" < "$1" > "$2") || status=$?
  fi
  echo "$status"
}

out_text() { # the text of an out line: between its first and last "|"
  local text=$1
  text=${text#"${text%%[! ]*}"}
  text=${text#|}; text=${text%|}
  printf '%s' "$text"
}

failures=0 cases=0
name='' input='' expected='' out_lines=0 want_status=0 have_case=0
own_expected='' own_lines=0 only=''
finish_case() {
  [ "$have_case" = 1 ] || return 0
  [ -z "$only" ] || [ "$only" = "$build" ] || return 0
  [ "$own_lines" = 0 ] || expected=$own_expected
  cases=$((cases + 1))
  printf '%s' "$input" > "$work/in.txt"
  printf '%s' "$expected" > "$work/want.txt"
  local status
  status=$(run_case "$work/in.txt" "$work/got.txt")
  local got want
  got=$(trim_line_ends "$work/got.txt")
  want=$(trim_line_ends "$work/want.txt")
  if [ "$got" != "$want" ] || [ "$status" != "$want_status" ]; then
    failures=$((failures + 1))
    echo "FAIL: $name"
    echo "  input:    $(printf '%s' "$input" | sed -n '1p')"
    echo "  expected: |$want| status $want_status"
    echo "  got:      |$got| status $status"
  fi
}

while IFS= read -r line || [ -n "$line" ]; do
  case $line in
    ''|'#'*) ;;
    name:*)
      finish_case
      name=${line#name: } input='' expected='' out_lines=0 want_status=0 have_case=1
      own_expected='' own_lines=0 only='' ;;
    in:*)
      input+="${line#in: }"$'\n' ;;
    out:*)
      text=$(out_text "${line#out:}")
      [ "$out_lines" = 0 ] || expected+=$'\n'
      expected+=$text out_lines=$((out_lines + 1)) ;;
    out@*:*)
      line=${line#out@}
      [ "${line%%:*}" = "$build" ] || continue
      text=$(out_text "${line#*:}")
      [ "$own_lines" = 0 ] || own_expected+=$'\n'
      own_expected+=$text own_lines=$((own_lines + 1)) ;;
    only:*)
      only=${line#only:}; only=${only// /} ;;
    status:*)
      want_status=${line#status:}; want_status=${want_status// /} ;;
    *) echo "$table: cannot read line: $line" >&2; exit 2 ;;
  esac
done < "$table"
finish_case

echo "$mode sessions: $cases run, $failures failed"
[ "$failures" = 0 ]
