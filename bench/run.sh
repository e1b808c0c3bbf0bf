#!/usr/bin/env bash
# Benchmarks of the VM, side by side with other implementations of the same
# work, in one run:
#
#   loop   bench/loop.qel (arithmetic, memory, branches, a call; 30 VM
#          instructions an iteration) under the qel translator and the qel
#          interpreter, against the same loop in C (-O2), Lua 5.4 and LuaJIT
#          (bench/loop.c, loop.lua, loop-luajit.lua);
#   fib    the Forth definition
#            : FIB DUP ASR IF DUP 1 - FIB SWAP 2 - FIB + THEN ;
#          and 37 FIB in the kernel (qel r kernel/kernel.qel), under the
#          translator and the interpreter, against gforth-fast and gforth
#          (where ASR is 2/ and the definition is made recursive).
#
# For every implementation it prints:
#   - seconds: whole-process processor time (user + system), the minimum of
#     ROUNDS paired rounds (default 7): in each round every implementation
#     runs once, one right after the other, in an order that alternates from
#     round to round (forward, then backward), so that a change in the
#     machine's load meets the programs of a round alike;
#   - the ratio of the qel translator's and the qel interpreter's time to
#     it: the median of the ratios within each round, which holds on a busy
#     machine where the seconds of single runs do not;
#   - host instructions per VM instruction, counted with callgrind on two
#     small sizes: (instructions at the larger - at the smaller) / (VM
#     instructions at the larger - at the smaller), which leaves out
#     start-up, assembly and exit; for the other implementations the VM
#     instructions of the same work, so that the figures compare directly.
# Every implementation must print the same result.
#
# Installs its own Debian packages when they are missing (valgrind lua5.4
# luajit gforth gcc cmake). A benchmark, not a test: nothing here fails on
# a time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
rounds=${ROUNDS:-7}

pkgs=(valgrind lua5.4 luajit gforth gcc cmake)
missing=()
for p in "${pkgs[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  SUDO=; [ "$(id -u)" -eq 0 ] || SUDO=sudo
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
fi

build=${BUILD_DIR:-build-bench}
work=$root/$build/bench-run
mkdir -p "$work"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$build" -j4 --target qel >/dev/null
qel=$(cd "$build" && pwd)/qel
kernel=$root/kernel/kernel.qel
cc -O2 -Wall -Wextra -o "$work/loop" bench/loop.c

# --- the work -----------------------------------------------------------------

# The loop: VM instructions for an iteration count, as loop.qel's header
# derives them; the count in loop.qel (hexadecimal) and two small counts.
per_iteration=30 fixed=9
loop_vm() { echo $((per_iteration * 0x$1 + fixed)); }
loop_full=$(sed -n 's/^  r0=\([0-9A-F]*\) .*% iterations.*/\1/p' bench/loop.qel)
loop_small1=8000 loop_small2=10000
for n in "$loop_full" "$loop_small1" "$loop_small2"; do
  sed "s/^  r0=$loop_full /  r0=$n /" bench/loop.qel > "$work/loop-$n.qel"
done

# FIB: the kernel runs 36 VM instructions for a call that recurses and 9 for
# one that does not; FIB n makes fib(n+1) - 1 of the first and fib(n+1) of
# the second.
fib_def=': FIB DUP ASR IF DUP 1 - FIB SWAP 2 - FIB + THEN ;'
fib_full=37 fib_small1=14 fib_small2=18
fib_vm() { awk -v n="$1" 'BEGIN { a = 0; b = 1; for (i = 0; i < n + 1; i++) { t = a + b; a = b; b = t }
                                  printf "%d\n", 36 * (a - 1) + 9 * a }'; }
for n in "$fib_full" "$fib_small1" "$fib_small2"; do
  echo "$fib_def $n FIB . BYE" > "$work/fib-$n.txt"
done
gforth_fib() { echo "' 2/ alias ASR : FIB recursive ${fib_def#: FIB } $1 FIB . cr bye"; }

# One run of an implementation on a size; prints its result (the last word
# of its output). The VM runs in the work folder, where no qelin.txt lies.
run() { # impl size
  case $1 in
    jit) (cd "$work" && "$qel" r "loop-$2.qel") ;;
    interp) (cd "$work" && "$qel" --no-jit r "loop-$2.qel") ;;
    c) "$work/loop" "$2" ;;
    lua) lua5.4 bench/loop.lua "$2" ;;
    luajit) luajit bench/loop-luajit.lua "$2" ;;
    fib-jit) (cd "$work" && "$qel" r "$kernel" < "fib-$2.txt") ;;
    fib-interp) (cd "$work" && "$qel" --no-jit r "$kernel" < "fib-$2.txt") ;;
    gforth-fast|gforth) "$1" -e "$(gforth_fib "$2")" ;;
  esac | tail -n 1 | tr -d ' \n'
}

# Host instructions of one run under callgrind.
host_instructions() { # impl size
  local cmd
  case $1 in
    jit) cmd=("$qel" r "loop-$2.qel") ;;
    interp) cmd=("$qel" --no-jit r "loop-$2.qel") ;;
    c) cmd=("$work/loop" "$2") ;;
    lua) cmd=(lua5.4 "$root/bench/loop.lua" "$2") ;;
    luajit) cmd=(luajit "$root/bench/loop-luajit.lua" "$2") ;;
    fib-jit) cmd=("$qel" r "$kernel") ;;
    fib-interp) cmd=("$qel" --no-jit r "$kernel") ;;
    gforth-fast|gforth) cmd=("$1" -e "$(gforth_fib "$2")") ;;
  esac
  local input=/dev/null
  [ -e "$work/fib-$2.txt" ] && [[ $1 == fib-* ]] && input=$work/fib-$2.txt
  (cd "$work" && valgrind --tool=callgrind --callgrind-out-file=/dev/null "${cmd[@]}" \
     < "$input" 2>&1 >/dev/null) | sed -n 's/.*Collected : \([0-9]*\).*/\1/p'
}

name_of() {
  case $1 in
    jit|fib-jit) echo "qel translator" ;;
    interp|fib-interp) echo "qel interpreter" ;;
    c) echo "C -O2" ;;
    lua) echo "Lua 5.4" ;;
    luajit) echo "LuaJIT 2.1" ;;
    *) echo "$1" ;;
  esac
}

# cpu_seconds impl size: one timed run; the result goes to $work/result.<impl>.
cpu_seconds() {
  { TIMEFORMAT='%U %S'; time run "$1" "$2" > "$work/result.$1"; } 2>&1 | awk '{ print $1 + $2 }'
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
minimum() { sort -g | head -n 1; }
# ratios A B: the ratio of each line of file A to the same line of file B.
ratios() { paste "$1" "$2" | awk '{ print ($2 > 0 ? $1 / $2 : 0) }'; }

# table TITLE FULL SMALL1 SMALL2 VMFN JIT INTERP OTHERS...
table() {
  local title=$1 full=$2 s1=$3 s2=$4 vmfn=$5
  shift 5
  local impls=("$@") impl round i
  for impl in "${impls[@]}"; do : > "$work/times.$impl"; done
  for ((round = 0; round < rounds; round++)); do
    for ((i = 0; i < ${#impls[@]}; i++)); do
      impl=${impls[i]}
      ((round % 2)) && impl=${impls[${#impls[@]} - 1 - i]}
      cpu_seconds "$impl" "$full" >> "$work/times.$impl"
    done
  done
  local reference
  reference=$(cat "$work/result.${impls[0]}")
  local jit_times=$work/times.${impls[0]} interp_times=$work/times.${impls[1]}
  local vm1 vm2
  vm1=$($vmfn "$s1") vm2=$($vmfn "$s2")
  echo "| $title | Seconds (minimum) | Translator / this (median) | Interpreter / this (median) | Host instructions per VM instruction | Result |"
  echo "|---|---:|---:|---:|---:|---|"
  for impl in "${impls[@]}"; do
    local result ir1 ir2
    result=$(cat "$work/result.$impl")
    if [ "$result" != "$reference" ]; then
      echo "$impl: result $result differs from the translator's $reference" >&2
      exit 1
    fi
    local seconds jit_ratio interp_ratio
    seconds=$(minimum < "$work/times.$impl")
    jit_ratio=$(ratios "$jit_times" "$work/times.$impl" | median)
    interp_ratio=$(ratios "$interp_times" "$work/times.$impl" | median)
    ir1=$(host_instructions "$impl" "$s1")
    ir2=$(host_instructions "$impl" "$s2")
    awk -v name="$(name_of "$impl")" -v s="$seconds" -v tj="$jit_ratio" -v ti="$interp_ratio" \
        -v ir1="$ir1" -v ir2="$ir2" -v vm1="$vm1" -v vm2="$vm2" -v result="$result" 'BEGIN {
      printf "| %s | %.3f | %.2f | %.2f | %.2f | %s |\n", name, s, tj, ti,
             (ir2 - ir1) / (vm2 - vm1), result
    }'
  done
}

echo "Loop: $((0x$loop_full)) iterations, $(loop_vm "$loop_full") VM instructions;" \
     "callgrind at $((0x$loop_small1)) and $((0x$loop_small2)) iterations"
echo "FIB: $fib_full FIB, $(fib_vm "$fib_full") VM instructions; callgrind at $fib_small1 and $fib_small2 FIB"
echo "Seconds: the minimum of $rounds paired rounds; ratios: the median of the rounds' own ratios"
echo
table "Loop" "$loop_full" "$loop_small1" "$loop_small2" loop_vm jit interp c lua luajit
echo
table "37 FIB" "$fib_full" "$fib_small1" "$fib_small2" fib_vm fib-jit fib-interp gforth-fast gforth
