#!/usr/bin/env bash
# Golden cases of the asmdos host tool.
#
# usage: tool_test.sh TOOL CASEDIR [EMULATOR...]
#
# CASEDIR/cases.txt holds one case a line: NAME STATUS ARGUMENTS... The tool
# runs with the arguments in a scratch directory holding the sources of
# CASEDIR; its standard output and error must equal CASEDIR/expected/NAME.out
# and its exit status STATUS. Each output is kept as NAME.out in the scratch
# directory, so that a later case can assemble it (a listing, say).
# ASMDOS_UPDATE=1 writes the outputs into CASEDIR/expected instead.
set -u
tool=$1
casedir=$2
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$casedir"/*.asm.txt "$work"/
cd "$work"

failed=0
while read -r name status args; do
  [[ -z "$name" || "$name" == \#* ]] && continue
  actual=0
  # shellcheck disable=SC2086  # the arguments are words of the table
  "$@" "$tool" $args > "$name.out" 2>&1 || actual=$?
  if [ "${ASMDOS_UPDATE:-0}" = 1 ]; then
    cp "$name.out" "$casedir/expected/$name.out"
    echo "$name: status $actual"
    continue
  fi
  if [ "$actual" != "$status" ]; then
    echo "FAIL $name: exit status $actual, expected $status"
    failed=1
  fi
  if ! diff -u "$casedir/expected/$name.out" "$name.out"; then
    echo "FAIL $name: output differs"
    failed=1
  fi
done < "$casedir/cases.txt"
exit $failed
