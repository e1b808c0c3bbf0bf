#!/usr/bin/env bash
# The guard against an abort inside the emulator library: SIGABRT while a
# program runs (here sent from outside, as the library's abort() raises it)
# gives one line naming the place and status 2.
# usage: guard.sh DOSRUN PROGRAM_DIR
set -u
dosrun=$1 programs=$2
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT

"$dosrun" "$programs/spin.exe" >"$work/out" 2>"$work/err" &
pid=$!
sleep 0.5
kill -ABRT "$pid"
wait "$pid"
status=$?
failed=0
[ "$status" = 2 ] || { echo "status $status, expected 2"; failed=1; }
grep -qxE 'dosrun: the emulator failed on the code at 0110:000[0-9A-F]' "$work/err" ||
  { echo "stderr: $(cat "$work/err")"; failed=1; }
exit $failed
