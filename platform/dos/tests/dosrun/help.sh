#!/usr/bin/env bash
# dosrun's help and its reports of output it cannot write: -h and --help print
# the usage and the help on standard output with status 0, also beside other
# arguments; output into a full device gives one line and status 1, for the
# help as for a program's output.
# usage: help.sh DOSRUN PROGRAM_DIR
set -u
dosrun=$1 programs=$2
failed=0
fail() { echo "$*"; failed=1; }

for args in "-h" "--help" "--max-steps 5 --help" "--help $programs/hello.exe"; do
  out=$("$dosrun" $args 2>/tmp/dosrun_help_err.$$); status=$?
  [ "$status" = 0 ] || fail "$args: status $status"
  [ "$(head -n1 <<<"$out")" = "usage: dosrun [--max-steps N] PROG.EXE" ] || fail "$args: no usage line"
  grep -q -- "--max-steps N" <<<"$out" || fail "$args: the help does not name --max-steps"
  [ ! -s /tmp/dosrun_help_err.$$ ] || fail "$args: wrote to standard error"
done
rm -f /tmp/dosrun_help_err.$$

if [ -w /dev/full ]; then
  err=$("$dosrun" --help 2>&1 >/dev/full); status=$?
  [ "$status" = 1 ] || fail "help into /dev/full: status $status"
  [ "$err" = "dosrun: cannot write standard output: No space left on device" ] ||
    fail "help into /dev/full: $err"
  err=$("$dosrun" "$programs/hello.exe" 2>&1 >/dev/full); status=$?
  [ "$status" = 1 ] || fail "program output into /dev/full: status $status"
  # The program's own line on handle 2 comes first, then dosrun's report.
  [ "$err" = $'err\ndosrun: cannot write standard output: No space left on device' ] ||
    fail "program output into /dev/full: $err"
fi

# An unknown option is quoted with its control characters written as \xNN.
err=$("$dosrun" "-x"$'\e]0;t\a' "$programs/hello.exe" 2>&1); status=$?
[ "$status" = 2 ] || fail "option with control characters: status $status"
[ "$(head -n1 <<<"$err")" = 'dosrun: unknown option -x\x1B]0;t\x07' ] ||
  fail "option with control characters: $err"
# So is the name of a program that cannot be loaded.
bad=$(mktemp -d)/$'x\ey'.exe
printf 'hi' > "$bad"
err=$("$dosrun" "$bad" 2>&1); status=$?
[ "$status" = 2 ] || fail "a name with control characters: status $status"
[[ "$err" == *'x\x1By.exe'* && "$err" != *$'\e'* ]] || fail "a name with control characters: $err"
rm -rf "$(dirname "$bad")"
exit $failed
