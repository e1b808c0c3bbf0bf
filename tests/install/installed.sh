#!/usr/bin/env bash
# The toolkit as a user gets it: installed into a fresh prefix, a host
# program (the installed examples/embed.c) built twice from that prefix alone,
# with pkg-config and with a CMake project using find_package(qel), and run
# against the installed library; every installed program's --version and
# man page; the installed tools making and running the Forth kernel from the
# data folder.
# usage: installed.sh BUILD_DIR VERSION HOST_PROJECT_DIR
set -u
build=$1 version=$2 host_project=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
failed=0
fail() { echo "FAIL: $*"; failed=1; }
# Runs a command quietly; its output is shown when it fails.
quietly() {
  "$@" > "$work/log" 2>&1 || { fail "$* (status $?)"; cat "$work/log"; return 1; }
}

quietly cmake --install "$build" --prefix "$prefix" || exit 1
libdir=$(dirname "$(find "$prefix" -name libqel.so.1 | head -n1)")
[ -f "$libdir/libqel.a" ] || fail "no static library beside libqel.so.1 in $libdir"
soname=$(objdump -p "$libdir/libqel.so.1" | awk '$1 == "SONAME" {print $2}')
[ "$soname" = libqel.so.1 ] || fail "libqel.so.1 has the soname '$soname'"
exported=$(nm -D --defined-only "$libdir/libqel.so.1" | awk '$2 != "A" {print $3}' | grep -v '^qel_')
[ -z "$exported" ] || fail "libqel.so.1 exports more than the C interface:" $exported
[ -f "$prefix/include/qel/qelvm.h" ] || fail "no include/qel/qelvm.h"

want_output=$'the program printed: [ 1  4  9  16  25 ]\nits status: 0'
# The host program prints what the embedded program printed, and a shared
# build uses the installed library.
check_host() { # name, program, "shared" or "static"
  local out
  out=$(LD_LIBRARY_PATH=$libdir "$2" 2>&1) || fail "$1: status $?"
  [ "$out" = "$want_output" ] || fail "$1 printed: $out"
  local used
  used=$(LD_LIBRARY_PATH=$libdir ldd "$2" | awk '$1 ~ /^libqel\.so/ {print $3}')
  if [ "$3" = shared ]; then
    [ "$used" = "$libdir/libqel.so.1" ] || fail "$1 does not run with the installed library ($used)"
  else
    [ -z "$used" ] || fail "$1 needs $used"
  fi
}
embed_c=$prefix/share/qel/examples/embed.c

# pkg-config alone: the C compiler and the package's flags, nothing else.
export PKG_CONFIG_PATH=$libdir/pkgconfig
[ "$(pkg-config --modversion qel)" = "$version" ] || fail "pkg-config gives version $(pkg-config --modversion qel)"
# shellcheck disable=SC2046  # the flags are words
quietly cc -o "$work/embed-pc" "$embed_c" $(pkg-config --cflags --libs qel) &&
  check_host "embed.c built with pkg-config" "$work/embed-pc" shared

# CMake: find_package(qel) from the prefix.
if quietly cmake -S "$host_project" -B "$work/host" -DCMAKE_PREFIX_PATH="$prefix" \
     -DEMBED_SOURCE="$embed_c" && quietly cmake --build "$work/host"; then
  check_host "embed.c built with qel::qel" "$work/host/embed_shared" shared
  check_host "embed.c built with qel::qel_static" "$work/host/embed_static" static
fi

bash "$(dirname "$0")/programs.sh" "$prefix" "$version" || failed=1
for header in "$prefix"/include/qel/*.h; do
  name=$(basename "$header" .h)
  [ -f "$prefix/share/man/man3/$name.3" ] || fail "$name.h has no man page"
done
grep -q "$prefix/share/qel/rtlib/rtlib.asm" "$prefix/share/man/man1/dosbuild.1" ||
  fail "dosbuild.1 does not name the installed runtime library"

# The tools with the data folder: the kernel as a DOS program, linked with the
# runtime library that dosbuild finds itself, and in the VM.
cd "$work" || exit 1
session=': TWICE DUP + ; 21 TWICE . BYE'
if quietly "$prefix/bin/qel" x "$prefix/share/qel/kernel/kernel.qel" KERNEL.ASM &&
   quietly "$prefix/bin/dosbuild" -o KERNEL.EXE KERNEL.ASM --rtlib; then
  out=$(echo "$session" | "$prefix/bin/dosrun" KERNEL.EXE)
  [[ "$out" == *" 00042 "* ]] || fail "the installed kernel under dosrun printed: $out"
fi
out=$(echo "$session" | "$prefix/bin/qel" r "$prefix/share/qel/kernel/kernel.qel")
[[ "$out" == *" 42 "* ]] || fail "the installed kernel in qel printed: $out"
exit $failed
