#!/usr/bin/env bash
# fuzz/run.sh [SECONDS] [JOBS] [TARGET...]: builds the libFuzzer targets named
# with clang in build-fuzz/ and fuzzes each in turn for SECONDS (default 60)
# in libFuzzer's fork mode, over JOBS processes (default: every core), each
# process a run of its own with the target in memory. The targets named, or
# all of them. Each target works on a corpus of its own under
# build-fuzz/fuzz-work/NAME/corpus, started from the repository's
# fuzz/NAME/corpus and fuzz/NAME/crashes, which are only read; what it finds
# lands in build-fuzz/fuzz-work/NAME/artifacts (a run lists what it added).
# One summary line per target (runs, runs per second per process, findings);
# the status is 1 when any target found something.
# A target's own libFuzzer flags (for instance a -max_len that keeps its
# inputs to the sizes where its checks mean something) are in
# fuzz/NAME/flags, one flag a line; lines starting with # are comments.
set -u
cd "$(dirname "$0")/.."
. fuzz/flags.sh
seconds=${1:-60}
jobs=${2:-$(nproc)}
shift $(($# < 2 ? $# : 2))
for n in "$seconds" "$jobs"; do
  case $n in '' | *[!0-9]* | 0) echo "usage: fuzz/run.sh [SECONDS] [JOBS] [TARGET...]" >&2; exit 2 ;; esac
done
# FUZZ_SANITIZERS (default address,undefined) names the build's sanitizers;
# FUZZ_SANITIZERS= (empty) fuzzes a build with coverage alone in
# build-fuzz-plain: two to three times the runs, each target's own checks and
# every crash still stop it, but an overrun that does not crash goes unseen.
sanitizers=${FUZZ_SANITIZERS-address,undefined}
case $sanitizers in
  address,undefined) build=build-fuzz ;;
  '') build=build-fuzz-plain ;;
  *[!a-z,]*) echo "fuzz/run.sh: FUZZ_SANITIZERS: a comma-separated list of names" >&2; exit 2 ;;
  *) build=build-fuzz-${sanitizers//,/-} ;;
esac

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQEL_FUZZ=ON \
  -DQEL_FUZZ_SANITIZERS="$sanitizers" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  > /dev/null || exit 1

names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for list in fuzz/*/CMakeLists.txt; do names+=("$(basename "$(dirname "$list")")"); done
fi
# Only the targets are built: the rest of a build without sanitizers has
# the coverage's calls but no runtime to answer them.
cmake --build "$build" -j"$jobs" --target "${names[@]/#/fuzz_}" > "$build/fuzz-build.log" 2>&1 || {
  cat "$build/fuzz-build.log"; exit 1; }

# Fuzzes one target; its summary goes to its work folder.
fuzz_one() { # name
  local name=$1 target=$PWD/$build/fuzz/fuzz_$1 work=$build/fuzz-work/$1
  mkdir -p "$work/corpus" "$work/artifacts"
  find "fuzz/$name/corpus" "fuzz/$name/crashes" -type f ! -name .keep -exec cp -n {} "$work/corpus/" \;
  touch "$work/started"
  local flags
  target_flags "$name"
  # The fork mode's workers write their logs to the work folder.
  (cd "$work" && "$target" -fork="$jobs" -max_total_time="$seconds" -timeout=10 \
    -artifact_prefix="artifacts/" "${flags[@]}" corpus > log 2>&1)
  local rc=$? runs new_artifacts findings
  runs=$(grep -o '^#[0-9]*' "$work/log" | tail -1 | tr -d '#')
  # An artifact is a finding when it fails again on its own: the fork mode
  # can leave one for a worker it stops at the end of the time.
  new_artifacts=$(find "$work/artifacts" -type f -newer "$work/started" |
    while IFS= read -r f; do "$target" -timeout=10 "$f" > /dev/null 2>&1 || echo "$f"; done)
  findings=$(printf '%s' "$new_artifacts" | grep -c .)
  [ $rc -eq 0 ] || [ $findings -gt 0 ] || findings=1  # a stop without an artifact counts too
  {
    echo "$name: ${runs:-0} runs in ${seconds}s on $jobs processes" \
      "($(( ${runs:-0} / seconds / jobs )) a second each), $findings findings (log $work/log)"
    [ $findings -eq 0 ] || printf '%s\n' "$new_artifacts" | sed 's/^/  /'
  } > "$work/summary"
  [ $findings -eq 0 ]
}

for name in "${names[@]}"; do fuzz_one "$name"; done
found_any=0
for name in "${names[@]}"; do
  cat "$build/fuzz-work/$name/summary"
  grep -q ', 0 findings' "$build/fuzz-work/$name/summary" || found_any=1
done
exit $found_any
