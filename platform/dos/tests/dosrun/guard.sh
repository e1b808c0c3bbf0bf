#!/usr/bin/env bash
# The guard against an abort or a crash inside the emulator library: SIGABRT
# (as the library's abort() raises it) or SIGSEGV while a program runs, here
# sent from outside, gives one line naming the signal and the place, status
# 2. A build with AddressSanitizer (SANITIZED 1) leaves SIGSEGV to it.
# usage: guard.sh DOSRUN PROGRAM_DIR SANITIZED
set -u
dosrun=$1 programs=$2 sanitized=$3
work=$(mktemp -d) || exit 1
trap 'rm -rf "$work"' EXIT
failed=0

signals=ABRT
[ "$sanitized" = 1 ] || signals="ABRT SEGV"
for signal in $signals; do
  "$dosrun" "$programs/spin.exe" >"$work/out" 2>"$work/err" &
  pid=$!
  sleep 0.5
  kill -"$signal" "$pid"
  wait "$pid"
  status=$?
  [ "$status" = 2 ] || { echo "SIG$signal: status $status, expected 2"; failed=1; }
  grep -qxE "dosrun: the emulator failed \(SIG$signal\) on the code at 0110:000[0-9A-F]" "$work/err" ||
    { echo "SIG$signal: stderr: $(cat "$work/err")"; failed=1; }
done
exit $failed
