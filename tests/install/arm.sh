#!/usr/bin/env bash
# The ARM build installed into a fresh prefix: its programs and man pages.
# usage: arm.sh BUILD_DIR VERSION EMULATOR...
set -u
build=$1 version=$2
shift 2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" > "$prefix.log" 2>&1 || { cat "$prefix.log"; exit 1; }
rm -f "$prefix.log"
[ -n "$(ls "$prefix/bin")" ] || { echo "FAIL: nothing installed in bin"; exit 1; }
bash "$(dirname "$0")/programs.sh" "$prefix" "$version" "$@"
