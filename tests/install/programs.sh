#!/usr/bin/env bash
# The installed programs of PREFIX: each shows its name and the build's
# version, and has a man page; man shows every installed page without a
# warning. An ARM build's programs run under the EMULATOR.
# usage: programs.sh PREFIX VERSION [EMULATOR...]
set -u
prefix=$1 version=$2
shift 2
failed=0
fail() { echo "FAIL: $*"; failed=1; }
warnings=$(mktemp)
trap 'rm -f "$warnings"' EXIT

for program in "$prefix"/bin/*; do
  name=$(basename "$program")
  out=$("$@" "$program" --version 2>&1) || fail "$name --version: status $?"
  [ "$out" = "$name $version" ] || fail "$name --version printed: $out"
  [ -f "$prefix/share/man/man1/$name.1" ] || fail "$name has no man page"
done
for page in "$prefix"/share/man/man*/*; do
  shown=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l "$page" 2> "$warnings")
  [ -n "$shown" ] || fail "man -l $page shows nothing"
  [ ! -s "$warnings" ] || { fail "man -l $page warns:"; cat "$warnings"; }
done
exit $failed
