#!/usr/bin/env bash
# Runs one case of cases.txt: qel with the case's arguments and standard input
# in a fresh folder; compares standard output, exit status and the file that
# qel wrote with the expected ones.
# Usage: run_case.sh QEL REPOSITORY-ROOT CASE [BUILD | --update]
# BUILD is qel (the default) or qel16; the case's qel16 column says how the
# DOS build's output relates to the expected one.
set -u
qel=$1 root=$2 name=$3 build=qel update=
case ${4:-} in --update) update=--update ;; ?*) build=$4 ;; esac
here=$root/tests/golden/backend

row=$(grep -E "^$name +\|" "$here/cases.txt") || { echo "no case $name in cases.txt"; exit 1; }
IFS='|' read -r _ args input status outfile in_qel16 <<<"$row"
args=$(echo $args) input=$(echo $input) status=$(echo $status) outfile=$(echo $outfile)
in_qel16=$(echo $in_qel16)

# The expected output for this build: the DOS build names code memory
# 2000:0000 where the Linux build names it 00110000 (README, VM memory).
want_out=$here/expected/$name.out
if [ "$build" = qel16 ] && [ "$in_qel16" = addresses ]; then
  want_out=$(mktemp)
  sed -e 's/0011\([0-7][0-9A-F]\{3\}\)/2000\1/g' \
      -e 's/\(^\|: \)110\([0-9A-F]\{3\}\):/\120000\2:/' "$here/expected/$name.out" > "$want_out"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"; [ "$want_out" = "$here/expected/$name.out" ] || rm -f "$want_out"' EXIT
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
if ! cmp -s stdout.txt "$want_out"; then
  echo "standard output differs from expected/$name.out (for $build):"
  diff -a "$want_out" stdout.txt | head -40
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
