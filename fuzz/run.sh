#!/usr/bin/env bash
# fuzz/run.sh [SECONDS]: builds every libFuzzer target with clang in build-fuzz/
# and fuzzes each for SECONDS (default 60). Each target works on a corpus of its
# own under build-fuzz/fuzz-work/NAME/corpus, started from the repository's
# fuzz/NAME/corpus and fuzz/NAME/crashes, which are only read; what it finds
# lands in build-fuzz/fuzz-work/NAME/artifacts (a run lists what it added). The
# targets run side by side, one process each (SERIAL=1 runs one after the
# other). One summary line per target; the status is 1 when any target found
# something.
set -u
cd "$(dirname "$0")/.."
seconds=${1:-60}
case $seconds in '' | *[!0-9]*) echo "usage: fuzz/run.sh [SECONDS]" >&2; exit 2 ;; esac
build=build-fuzz
jobs=${JOBS:-$(nproc)}

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  > /dev/null || exit 1
cmake --build "$build" -j"$jobs" > "$build/fuzz-build.log" 2>&1 || {
  cat "$build/fuzz-build.log"; exit 1; }

# Fuzzes one target; its summary goes to its work folder.
fuzz_one() { # name
  local name=$1 target=$build/fuzz/fuzz_$1 work=$build/fuzz-work/$1
  mkdir -p "$work/corpus" "$work/artifacts"
  find "fuzz/$name/corpus" "fuzz/$name/crashes" -type f ! -name .keep -exec cp -n {} "$work/corpus/" \;
  touch "$work/started"
  "$target" -max_total_time="$seconds" -timeout=10 -print_final_stats=1 \
    -artifact_prefix="$work/artifacts/" "$work/corpus" > "$work/log" 2>&1
  local rc=$? runs new_artifacts findings
  runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$work/log" | grep -o '[0-9]*$' | tail -1)
  [ -n "$runs" ] || runs=$(grep -o '^#[0-9]*' "$work/log" | tail -1 | tr -d '#')
  new_artifacts=$(find "$work/artifacts" -type f -newer "$work/started")
  findings=$(printf '%s' "$new_artifacts" | grep -c .)
  [ $rc -eq 0 ] || [ $findings -gt 0 ] || findings=1  # a stop without an artifact counts too
  {
    echo "$name: ${runs:-0} runs in ${seconds}s, $findings findings (log $work/log)"
    [ $findings -eq 0 ] || printf '%s\n' "$new_artifacts" | sed 's/^/  /'
  } > "$work/summary"
  [ $findings -eq 0 ]
}

names=()
for list in fuzz/*/CMakeLists.txt; do names+=("$(basename "$(dirname "$list")")"); done
if [ "${SERIAL:-0}" = 1 ]; then
  for name in "${names[@]}"; do fuzz_one "$name"; done
else
  for name in "${names[@]}"; do fuzz_one "$name" & done
  wait
fi
found_any=0
for name in "${names[@]}"; do
  cat "$build/fuzz-work/$name/summary"
  grep -q ', 0 findings' "$build/fuzz-work/$name/summary" || found_any=1
done
exit $found_any
