#!/usr/bin/env bash
# Runs VM programs under the translator and under the interpreter and
# compares standard output, standard error (but for the translator's counts)
# and exit status.
#
#   compare.sh random QEL GENERATOR COUNT START
#       a batch of random programs from the generator (random_programs.cpp);
#       the batch as a whole must also have been translated, have had
#       translations dropped by writes into code, and have met faults in
#       translated code (the counts of QEL_JIT_STATS)
#   compare.sh programs QEL FILE.qel...
#       the given programs, each in an empty directory with no input
set -u
kind=$1 qel=$(readlink -f "$2")
shift 2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# run NAME SOURCE INPUT: one program in both ways; 1 when they differ.
run() {
  local name=$1 src=$2 input=$3 mode
  for mode in jit interp; do
    mkdir -p "$work/$mode"
    if [ $mode = jit ]; then
      (cd "$work/$mode" && QEL_JIT_STATS=1 timeout 20 "$qel" r "$src" < "$input" \
        > "$work/$name.$mode.out" 2> "$work/$name.$mode.err")
    else
      (cd "$work/$mode" && timeout 20 "$qel" --no-jit r "$src" < "$input" \
        > "$work/$name.$mode.out" 2> "$work/$name.$mode.err")
    fi
    echo $? > "$work/$name.$mode.status"
  done
  # Standard error is the same but for the translator's counts.
  grep '^translator: ' "$work/$name.jit.err" >> "$work/stats"
  grep -v '^translator: ' "$work/$name.jit.err" > "$work/$name.jit.diag"
  if ! cmp -s "$work/$name.jit.out" "$work/$name.interp.out" ||
     ! cmp -s "$work/$name.jit.diag" "$work/$name.interp.err" ||
     ! cmp -s "$work/$name.jit.status" "$work/$name.interp.status"; then
    echo "DIFFERS: $name (status translated $(cat "$work/$name.jit.status")," \
         "interpreted $(cat "$work/$name.interp.status"))"
    diff <(od -c "$work/$name.interp.out") <(od -c "$work/$name.jit.out") | head -10
    return 1
  fi
  return 0
}

failures=0 total=0
case $kind in
  random)
    generator=$1 count=$2 start=$3
    mkdir -p "$work/batch"
    "$generator" "$work/batch" "$count" "$start" || exit 1
    for ((i = 0; i < count; i++)); do
      run "p$i" "$work/batch/p$i.qel" "$work/batch/p$i.in" || failures=$((failures + 1))
      total=$((total + 1))
    done
    # translator: B blocks translated, D dropped, ... F faults in translated code
    read -r blocks dropped faults < <(awk '{ b += $2; d += $5; f += $(NF - 4) }
      END { print b + 0, d + 0, f + 0 }' "$work/stats")
    echo "random programs: $blocks blocks translated, $dropped dropped, $faults faults in translated code"
    if [ "$blocks" = 0 ] || [ "$dropped" = 0 ] || [ "$faults" = 0 ]; then
      echo "the batch did not reach the translator's blocks, drops and faults"
      failures=$((failures + 1))
    fi
    ;;
  programs)
    : > "$work/empty"
    for src in "$@"; do
      run "$(basename "$src" .qel)" "$(readlink -f "$src")" "$work/empty" || failures=$((failures + 1))
      total=$((total + 1))
    done
    ;;
  *) echo "unknown kind $kind" >&2; exit 2 ;;
esac
echo "$total programs compared, $failures differ"
[ "$failures" = 0 ]
