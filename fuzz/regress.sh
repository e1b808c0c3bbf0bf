#!/usr/bin/env bash
# fuzz/regress.sh TARGET DIR...: runs the libFuzzer TARGET once over every file
# in the folders (a regression of seconds, not a fuzzing run). Files, not
# folders, are passed, so libFuzzer executes each input once and fuzzes nothing.
set -u
target=$1; shift
inputs=()
while IFS= read -r -d '' f; do inputs+=("$f"); done \
  < <(find "$@" -type f ! -name .keep -print0 2>/dev/null | sort -z)
if [ ${#inputs[@]} -eq 0 ]; then
  echo "no inputs in $*"
  exit 1
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Artifacts of a failing input go to the temporary folder, never into the repo.
"$target" -artifact_prefix="$work/" "${inputs[@]}" > "$work/log" 2>&1
rc=$?
if [ $rc -ne 0 ]; then
  cat "$work/log"
  echo "fuzz regression failed (status $rc) over ${#inputs[@]} inputs"
  exit 1
fi
echo "${#inputs[@]} inputs ran without a finding"
