#!/usr/bin/env bash
# bench/fuzz_rates.sh [SECONDS] [TARGET...]: how many runs a second each fuzz
# target makes when it really fuzzes: one process per target and build,
# each on a core of its own (taskset), all at once, for SECONDS (default 60)
# from a fresh copy of the target's corpus with its own flags, in the
# sanitizer build (build-fuzz) and the build with coverage alone
# (build-fuzz-plain). Both are built first by fuzz/run.sh. Prints one line
# per target: the exec/s of libFuzzer's last status line in each build, and
# the load when the runs ended.
set -u
cd "$(dirname "$0")/.."
. fuzz/flags.sh
seconds=${1:-60}
case $seconds in '' | *[!0-9]* | 0) echo "usage: bench/fuzz_rates.sh [SECONDS] [TARGET...]" >&2; exit 2 ;; esac
shift $(($# < 1 ? $# : 1))
names=("$@")
if [ ${#names[@]} -eq 0 ]; then
  for list in fuzz/*/CMakeLists.txt; do names+=("$(basename "$(dirname "$list")")"); done
fi
builds=(build-fuzz build-fuzz-plain)
if [ $((${#names[@]} * ${#builds[@]})) -ge "$(nproc)" ]; then
  echo "bench/fuzz_rates.sh: $(( ${#names[@]} * ${#builds[@]} )) processes need more than $(nproc) cores" >&2
  exit 2
fi
bash fuzz/run.sh 1 4 "${names[@]}" > /dev/null || exit 1
FUZZ_SANITIZERS= bash fuzz/run.sh 1 4 "${names[@]}" > /dev/null || exit 1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
core=1  # core 0 is left to the system and this script
for build in "${builds[@]}"; do
  for name in "${names[@]}"; do
    dir=$work/$build-$name
    mkdir -p "$dir/corpus"
    find "fuzz/$name/corpus" -type f ! -name .keep -exec cp {} "$dir/corpus/" \;
    target_flags "$name"
    (cd "$dir" && taskset -c $core "$OLDPWD/$build/fuzz/fuzz_$name" -max_total_time="$seconds" \
      -timeout=10 -artifact_prefix=./ "${flags[@]}" corpus > log 2>&1) &
    core=$((core + 1))
  done
done
wait
load=$(cut -d' ' -f1 /proc/loadavg)

rate() { # build name
  grep -o 'exec/s: [0-9]*' "$work/$1-$2/log" | tail -1 | cut -d' ' -f2
}
printf '%-16s %12s %15s\n' target sanitizers coverage-alone
for name in "${names[@]}"; do
  printf '%-16s %12s %15s\n' "$name" "$(rate build-fuzz "$name")" "$(rate build-fuzz-plain "$name")"
done
echo "runs of ${seconds}s, one process a core, load $load at the end"
