#!/usr/bin/env bash
# Runs one case of cases.txt: qel with the case's arguments and standard input
# in a fresh folder; compares standard output, exit status and the file that
# qel wrote with the expected ones.
# Usage: run_case.sh QEL REPOSITORY-ROOT CASE [--update]
set -u
qel=$1 root=$2 name=$3 update=${4:-}
here=$root/tests/golden/backend

row=$(grep -E "^$name +\|" "$here/cases.txt") || { echo "no case $name in cases.txt"; exit 1; }
IFS='|' read -r _ args input status outfile <<<"$row"
args=$(echo $args) input=$(echo $input) status=$(echo $status) outfile=$(echo $outfile)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/sample"
cp "$root/sample/sample.qel" "$work/sample/"
cp "$here"/*.qel "$work/"
stdin=/dev/null
[ "$input" = - ] || stdin=$here/input/$input

cd "$work"
# shellcheck disable=SC2086  # the arguments are split as on a command line
"$qel" $args <"$stdin" >stdout.txt 2>stderr.txt
got=$?

if [ "$update" = --update ]; then
  cp stdout.txt "$here/expected/$name.out"
  [ "$outfile" = - ] || cp "$outfile" "$here/expected/$name.file"
  echo "updated $name (status $got)"
  exit 0
fi

fail=0
if ! cmp -s stdout.txt "$here/expected/$name.out"; then
  echo "standard output differs from expected/$name.out:"
  diff -a "$here/expected/$name.out" stdout.txt | head -40
  fail=1
fi
if [ "$got" != "$status" ]; then
  echo "status $got, expected $status"
  cat stderr.txt
  fail=1
fi
if [ "$outfile" != - ] && ! cmp -s "$outfile" "$here/expected/$name.file"; then
  echo "$outfile differs from expected/$name.file:"
  diff -a "$here/expected/$name.file" "$outfile" | head -40
  fail=1
fi
exit $fail
