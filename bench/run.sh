#!/usr/bin/env bash
# VM benchmark: runs the loop of loop.qel in the qel interpreter, in C (-O2)
# and in Lua 5.4, and prints for each, side by side:
#   - VM instructions per second: the VM instructions that loop.qel executes
#     for the count, divided by the run's processor time (user + system, the
#     best of three runs); for C and Lua the VM instructions the same work
#     takes, so the figures compare directly;
#   - host instructions per VM instruction, counted with callgrind on two
#     small counts: (instructions at count 2 - instructions at count 1) /
#     (VM instructions at count 2 - VM instructions at count 1), which leaves
#     out start-up, assembly and exit.
# Not part of the test suites.
set -euo pipefail
cd "$(dirname "$0")/.."
for tool in valgrind lua5.4 cc cmake; do
  command -v "$tool" >/dev/null ||
    { echo "bench/run.sh needs $tool (Debian packages valgrind lua5.4 gcc cmake)" >&2; exit 1; }
done
build=${BUILD_DIR:-build-bench}
work=$build/bench-run
mkdir -p "$work"

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j"$(nproc)" --target qel >/dev/null
cc -O2 -Wall -Wextra -o "$work/loop" bench/loop.c

# VM instructions for an iteration count, as loop.qel's header derives them.
per_iteration=30 fixed=9
vm_instructions() { echo $((per_iteration * 0x$1 + fixed)); }

# The count in loop.qel (hexadecimal) and two small counts for callgrind.
full=$(sed -n 's/^  r0=\([0-9A-F]*\) .*% iterations.*/\1/p' bench/loop.qel)
small1=8000 small2=10000
qel=$(cd "$build" && pwd)/qel
for n in "$full" "$small1" "$small2"; do
  sed "s/^  r0=$full /  r0=$n /" bench/loop.qel > "$work/loop-$n.qel"
done

# One run of an implementation with a count; prints its standard output.
# The VM runs in the work folder, where no qelin.txt lies.
run() { # impl count
  case $1 in
    vm) (cd "$work" && "$qel" r "loop-$2.qel") ;;
    c) "$work/loop" "$2" ;;
    lua) lua5.4 bench/loop.lua "$2" ;;
  esac
}
checksum() { tail -n 1 | tr -d ' \n'; }

# Host instructions of one run under callgrind.
host_instructions() { # impl count
  case $1 in
    vm) (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
           "$qel" r "loop-$2.qel" 2>&1 >/dev/null) ;;
    c) valgrind --tool=callgrind --callgrind-out-file=/dev/null "$work/loop" "$2" 2>&1 >/dev/null ;;
    lua) valgrind --tool=callgrind --callgrind-out-file=/dev/null lua5.4 bench/loop.lua "$2" 2>&1 >/dev/null ;;
  esac | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

echo "loop.qel: $((0x$full)) iterations, $(vm_instructions "$full") VM instructions"
echo "callgrind: $((0x$small1)) and $((0x$small2)) iterations"
echo
echo "| Loop | VM instructions per second | Host instructions per VM instruction | Checksum |"
echo "|---|---:|---:|---|"
reference=
for impl in vm c lua; do
  best=
  for _ in 1 2 3; do
    seconds=$( { TIMEFORMAT='%U %S'; time run "$impl" "$full" > "$work/out"; } 2>&1 |
               awk '{ print $1 + $2 }')
    best=$(awk -v a="$seconds" -v b="${best:-$seconds}" 'BEGIN { print (a < b ? a : b) }')
  done
  sum=$(checksum < "$work/out")
  [ -z "$reference" ] && reference=$sum
  if [ "$sum" != "$reference" ]; then
    echo "$impl: checksum $sum differs from the VM's $reference" >&2
    exit 1
  fi
  ir1=$(host_instructions "$impl" "$small1")
  ir2=$(host_instructions "$impl" "$small2")
  vm1=$(vm_instructions "$small1") vm2=$(vm_instructions "$small2")
  case $impl in vm) name="qel VM" ;; c) name="C -O2" ;; lua) name="Lua 5.4" ;; esac
  awk -v name="$name" -v n="$(vm_instructions "$full")" -v seconds="$best" \
      -v ir1="$ir1" -v ir2="$ir2" -v vm1="$vm1" -v vm2="$vm2" -v sum="$sum" 'BEGIN {
    printf "| %s | %.0f million | %.2f | %s |\n", name, n / seconds / 1e6, (ir2 - ir1) / (vm2 - vm1), sum
  }'
done
