#!/usr/bin/env bash
# frame.sh QEL BODY OUT: writes to OUT the TASM program that qel writes for an
# empty source, with the lines of BODY as the body of its main proc. Test
# programs written in the form of qel's generated code so keep only their own
# lines; the prologue (model, stack, the externals of rtlib, the start-up code
# and the save slots) and the epilogue are always the ones qel writes today.
set -eu
qel=$1 body=$2 out=$3
case $qel in /*) ;; *) qel=$PWD/$qel ;; esac
[ -r "$body" ] || { echo "frame.sh: cannot read $body" >&2; exit 1; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
: > "$tmp/empty.qel"
(cd "$tmp" && "$qel" x empty.qel frame.asm > qel.log) || { cat "$tmp/qel.log"; exit 1; }
if [ "$(grep -cx 'main proc' "$tmp/frame.asm")" != 1 ]; then
  echo "frame.sh: qel's text has no single 'main proc' line" >&2
  exit 1
fi
awk -v body="$body" '{ print } $0 == "main proc" { while ((getline line < body) > 0) print line }' \
  "$tmp/frame.asm" > "$out"
