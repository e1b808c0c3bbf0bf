#!/usr/bin/env bash
# An output of qel that is its source by a second name (a hard link, a
# symbolic link) is refused like the source's own name: status 2, one line
# naming both, and the source as it was.
# usage: same_file.sh PROGRAM
set -u
prog=$(readlink -f "$1")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
fail=0
printf 'r0=41\nputchar\nret\n' > p.qel
cp p.qel original.qel
ln p.qel hard.qel
ln -s p.qel soft.qel
refused() { # expected message, arguments...
  local want=$1 got status
  shift
  got=$("$prog" "$@" 2>&1 >/dev/null); status=$?
  if [ "$status" != 2 ] || [ "$got" != "$want" ] || ! cmp -s p.qel original.qel; then
    echo "FAIL: $* gave status $status and '$got', wanted 2 and '$want'"; fail=1
  fi
}
name=$(basename "$prog")
refused "$name: error: the TASM text 'hard.qel' would overwrite the source 'p.qel'" x p.qel hard.qel
refused "$name: error: the listing 'soft.qel' would overwrite the source 'p.qel'" r p.qel -l soft.qel
refused "$name: error: the AT&T text 'p.qel' would overwrite the source 'soft.qel'" x soft.qel --att p.qel
[ $fail = 0 ] && echo "same file: all passed"
exit $fail
