#!/usr/bin/env bash
# The sample built by dosbuild runs under dosrun: it echoes its key, then
# counts down from the key's code less one to 0 and one more, FFh.
set -u
dosbuild=$1 dosrun=$2 fixtures=$3 qel=$4 frame=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
bash "$frame" "$qel" "$fixtures/sample.asm" "$work/sample.asm" &&
  "$dosbuild" -o "$work/sample.exe" "$work/sample.asm" || { echo "0 passed, 1 failed"; exit 1; }
got=$(printf 'E' | "$dosrun" --max-steps 100000 "$work/sample.exe" | od -An -v -tx1 | tr -d ' \n'; echo "[${PIPESTATUS[1]}]")
want=45$(for c in $(seq 68 -1 0); do printf '%02x' "$c"; done)ff[0]
if [ "$got" = "$want" ]; then echo "1 passed, 0 failed"; else
  printf 'FAIL sample run\n  wanted %s\n  got    %s\n0 passed, 1 failed\n' "$want" "$got"; exit 1; fi
