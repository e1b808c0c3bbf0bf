#!/usr/bin/env bash
# Builds the Forth kernel as a DOS program, runs the scripted session
# kernel/session.txt under dosrun (the output shows DOS's echo of the input),
# then runs the same session in the toolchain's virtual machine.
#
#   kernel/demo.sh [BUILD_DIR]        (default: build)
#
# The tools come from the host build in BUILD_DIR, which is configured and
# built first when they are missing.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
case $build in /*) ;; *) build=$PWD/$build ;; esac

if [ ! -x "$build/qel" ] || [ ! -x "$build/dosbuild" ] || [ ! -x "$build/dosrun" ]; then
  cmake -S "$root" -B "$build" >/dev/null
  cmake --build "$build" -j"$(nproc)" >/dev/null
fi

work=$build/kernel-demo
mkdir -p "$work"
cd "$work"
rm -f qelin.txt
session=$root/kernel/session.txt

"$build/qel" x "$root/kernel/kernel.qel" kernel.asm > assembly.txt
"$build/dosbuild" -o kernel.exe kernel.asm "$root/rtlib/rtlib.asm"

echo "== the session, typed into the DOS program (dosrun kernel.exe)"
cat "$session"
echo "== what the DOS program shows"
"$build/dosrun" kernel.exe < "$session"
echo
echo "== the same session in the virtual machine (qel r kernel.qel)"
"$build/qel" --quiet r "$root/kernel/kernel.qel" < "$session"
echo
echo "== to use the kernel interactively: $build/dosrun $work/kernel.exe"
