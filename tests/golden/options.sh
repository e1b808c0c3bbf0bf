#!/usr/bin/env bash
# Option spellings of qel that must mean the same: -h and --help, -l FILE
# and --listing FILE and --listing=FILE, options before or after the other
# arguments; "--" ends the options.
# usage: options.sh PROGRAM
set -u
prog=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
check() { # what, command...
  local what=$1; shift
  if ! "$@"; then echo "FAIL: $what"; fail=1; fi
}

"$prog" --help > long.out 2>&1; long=$?
"$prog" -h > short.out 2>&1; short=$?
check "-h is --help (status 0)" test "$long$short" = 00
check "-h prints what --help prints" cmp -s long.out short.out

printf 'r0=1\n:x\nbz @x\nret\n' > p.qel
"$prog" x p.qel -l a.lst > /dev/null
"$prog" --listing b.lst x p.qel > /dev/null
"$prog" x --listing=c.lst p.qel > /dev/null
check "-l writes the listing" test -s a.lst
check "--listing FILE before the arguments" cmp -s a.lst b.lst
check "--listing=FILE" cmp -s a.lst c.lst

"$prog" x p.qel --intel p.intel --att p.att --bytes p.bytes > /dev/null
for s in intel att bytes; do
  check "--$s writes its stream" grep -q '^main:' "p.$s"
done

cp p.qel ./-p.qel
"$prog" x -- -p.qel > dash.out; dash=$?
check "-- ends the options" test "$dash" = 0
check "a source after -- is read" grep -q '^file -p.qel$' dash.out

"$prog" "--x$(printf '\033')]0;t$(printf '\a')" > esc.out 2>&1; esc=$?
check "an unknown option is a usage error (status 2)" test "$esc" = 2
check "an unknown option is quoted with its control characters escaped" \
  grep -qF "unknown option '--x\\x1B]0;t\\x07'" esc.out
check "no raw escape character reaches the terminal" test "$(tr -d -c '\033\007' < esc.out | wc -c)" = 0

[ $fail = 0 ] && echo "options: all passed"
exit $fail
