#!/usr/bin/env bash
# dosbuild --rtlib: the runtime library found beside the program (the build
# tree's copy here) links as the same file named on the command line does;
# --help names the file it takes; a dosbuild with no runtime library beside
# it fails naming the file it looked for, and writes no executable.
# usage: rtlib.sh DOSBUILD QEL KERNEL_SOURCE RTLIB_SOURCE
set -u
dosbuild=$1 qel=$2 kernel=$3 rtlib=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1
failed=0
fail() { echo "FAIL: $*"; failed=1; }

"$qel" x "$kernel" K.ASM > /dev/null || { fail "qel x kernel"; exit 1; }
taken=$("$dosbuild" --help | sed -n 's/^the runtime library: //p')
[ -f "$taken" ] || fail "--help names '$taken', which is no file"
cmp -s "$taken" "$rtlib" || fail "$taken is not $rtlib"
"$dosbuild" -o named.exe K.ASM "$rtlib" || fail "the kernel with rtlib named: status $?"
"$dosbuild" -o found.exe --rtlib K.ASM || fail "the kernel with --rtlib: status $?"
cmp -s named.exe found.exe || fail "--rtlib links another executable than rtlib named"

# A copy of the program in a folder of its own finds no runtime library
# (unless the toolkit is installed in the data folder the build was made for).
mkdir alone && cp "$dosbuild" alone/dosbuild
looked_for=$(alone/dosbuild --help | sed -n 's/^the runtime library: //p')
if [ ! -e "$looked_for" ]; then
  err=$(alone/dosbuild -o lost.exe K.ASM --rtlib 2>&1); status=$?
  [ "$status" = 1 ] || fail "no runtime library: status $status"
  [[ "$err" == *"$looked_for"* ]] || fail "no runtime library: the message names not $looked_for: $err"
  [ ! -e lost.exe ] || fail "no runtime library: an executable was written"
fi
exit $failed
