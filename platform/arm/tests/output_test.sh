#!/usr/bin/env bash
# The asmdos host tool's answers that the golden cases cannot show: where its
# help goes, and outputs it cannot write.
#
# usage: output_test.sh TOOL CASEDIR [EMULATOR...]
set -u
tool=$1
casedir=$2
shift 2
work=$(mktemp -d)
trap 'chmod -R u+w "$work"; rm -rf "$work"' EXIT
cp "$casedir"/*.asm.txt "$work"/
cd "$work"

failed=0
# holds FILE PATTERN: FILE has a line matching PATTERN, or is empty for "".
holds() {
  if [ -z "$2" ]; then [ ! -s "$1" ]; else grep -q -e "$2" "$1"; fi
}

# expect NAME STATUS STDOUT-PATTERN STDERR-PATTERN -- COMMAND...
expect() {
  local name=$1 status=$2 out=$3 err=$4
  shift 5
  local actual=0
  "$@" > out.txt 2> err.txt || actual=$?
  if [ "$actual" != "$status" ]; then
    echo "FAIL $name: exit status $actual, expected $status"; failed=1
  fi
  if ! holds out.txt "$out"; then
    echo "FAIL $name: standard output lacks <$out>:"; cat out.txt; failed=1
  fi
  if ! holds err.txt "$err"; then
    echo "FAIL $name: standard error lacks <$err>:"; cat err.txt; failed=1
  fi
}

run() { "${emulator[@]}" "$tool" "$@"; }
emulator=("$@")

for option in -h --help; do
  expect "help $option" 0 "^Addresses: ADDR of list, dump and run" "" -- run "$option"
done
expect "unknown option" 2 "" "^asmdos: unknown option <--frobnicate>" -- run --frobnicate dis 0 0

# The log outasm.txt cannot be created: a directory stands in its way.
mkdir outasm.txt
expect "log" 1 "" "^asmdos: cannot write the log <outasm.txt>" -- run list sum.asm.txt 1000000
rmdir outasm.txt

# Standard output on a full device.
for command in "list sum.asm.txt 1000000" "dump sum.asm.txt 1000000" "dis 0 E1A01002" "run sum 1000000"; do
  actual=0
  # shellcheck disable=SC2086  # the command's words
  run $command > /dev/full 2> err.txt || actual=$?
  if [ "$actual" != 1 ] || ! grep -q "cannot write" err.txt; then
    echo "FAIL full output of $command: status $actual, stderr:"; cat err.txt; failed=1
  fi
done
exit $failed
