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

# An output that is the source, by any name: the tool refuses with status 2,
# names both as given, and the source keeps every byte. Each row: the case,
# how the clash is made, the command (standard output appended to a file
# where the row says so), the message.
cp sum.asm.txt pristine.txt
while IFS='|' read -r name setup command message; do
  rm -f outasm.txt linked.txt
  cp pristine.txt sum.asm.txt
  eval "$setup"
  actual=0
  eval "run $command" > out.txt 2> err.txt || actual=$?
  if [ "$actual" != 2 ] || [ "$(cat err.txt)" != "asmdos: $message" ]; then
    echo "FAIL clash $name: status $actual, stderr:"; cat err.txt; failed=1
  fi
  if ! cmp -s pristine.txt sum.asm.txt; then
    echo "FAIL clash $name: the source changed"; failed=1
  fi
done <<'ROWS'
log a hard link|ln sum.asm.txt outasm.txt|list sum.asm.txt 1000000|the log <outasm.txt> would overwrite the input <sum.asm.txt>
log a symbolic link|ln -s sum.asm.txt outasm.txt|dump sum.asm.txt 1000000|the log <outasm.txt> would overwrite the input <sum.asm.txt>
log named as the source|ln sum.asm.txt outasm.txt|list ./outasm.txt 1000000|the log <outasm.txt> would overwrite the input <./outasm.txt>
standard output appended|:|list sum.asm.txt 1000000 >> sum.asm.txt|standard output would overwrite the input <sum.asm.txt>
standard output a link|ln sum.asm.txt linked.txt|dump ./sum.asm.txt 1000000 >> linked.txt|standard output would overwrite the input <./sum.asm.txt>
standard output of run|:|run ./sum 1000000 >> sum.asm.txt|standard output would overwrite the input <sum.asm.txt>
ROWS
rm -f outasm.txt linked.txt pristine.txt
# A copy of the source is another file: listed as before.
cp sum.asm.txt outasm.txt
expect "a copy is no clash" 0 "^start,1000000:" "" -- run list sum.asm.txt 1000000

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
