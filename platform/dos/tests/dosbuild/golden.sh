#!/usr/bin/env bash
# dosbuild's output to the byte: the worked sample, the sample linked with
# rtlib, and the layout of a two-file link.
set -u
dosbuild=$1 fixtures=$2 rtlib=$3 qel=$4 frame=$5
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pass=0 fail=0
# The fixtures in qel's form, whole.
for f in sample templates; do bash "$frame" "$qel" "$fixtures/$f.asm" "$work/$f.asm" || exit 1; done

hexof() { od -An -v -tx1 "$@" | tr -d ' \n'; }
expect() { # name, wanted hex, got hex
  if [ "$2" = "$3" ]; then pass=$((pass + 1)); else
    fail=$((fail + 1)); printf 'FAIL %s\n  wanted %s\n  got    %s\n' "$1" "$2" "$3"; fi
}
build() { # output, inputs...
  local out=$1; shift
  "$dosbuild" -o "$work/$out" "$@" || { fail=$((fail + 1)); echo "FAIL building $out"; }
}

# The sample: 80 bytes behind a 512-byte header; start-up 0000-0014, save
# slots 0015-0020, main at 0021, val at 004C.
build sample.exe "$work/sample.asm"
startup=8cc88ed88ed08ec0b8007089c4e81100b8004ccd21
slots=000000000000000000000000
main=b401cd21b400be4c008904be4c008b04ba010029d0be4c00890489c2b402cd21be4c008b043d00007de1c3
val=00000000
# MZ, 80 bytes in the last page, 2 pages, no relocations, 32 header paragraphs,
# 6FBh paragraphs beyond the image (up to the stack top 7000h), all memory
# wanted, SS:SP 0000:7000, checksum 0, CS:IP 0000:0000, relocations at 1Ch.
header="4d5a 5000 0200 0000 2000 fb06 ffff 0000 0070 0000 0000 0000 1c00 0000 0000"
header=${header// /}
expect "sample header" "$header" "$(hexof -N 30 "$work/sample.exe")"
expect "sample header padding" "$(printf '%0964d' 0)" "$(hexof -j 30 -N 482 "$work/sample.exe")"
expect "sample image" "$startup$slots$main$val" "$(hexof -j 512 "$work/sample.exe")"

# Linked with rtlib the sample keeps its addresses; rtlib's code follows at 0050.
build sample_rtlib.exe "$work/sample.asm" "$rtlib"
expect "sample with rtlib" "$startup$slots$main$val" "$(hexof -j 512 -N 80 "$work/sample_rtlib.exe")"

# Two files: the program, then lib's code (word aligned, at 0010), then lib's
# data (at 0012), and lib's .data? at the stack top 7000h.
build prog.exe "$fixtures/prog.asm" "$fixtures/lib.asm"
expect "link image" "bd1000ffd5b80070be1200b8004ccd21c300686900" "$(hexof -j 512 "$work/prog.exe")"
# minimum memory: up to 7014h, the end of _buf: 702h paragraphs less the image's 2
expect "link memory request" "0007" "$(hexof -j 10 -N 2 "$work/prog.exe")"

# Every kind of line that qel writes assembles. The kernel's branch ranges
# count on the sizes of its templates: a pushed number is 8 bytes (at 0021),
# "." 53 bytes (at 0029; the next line's B8 follows), its call through BP
# to _printdec, whose address (....) depends on the program.
build templates.exe --nasm "$work/templates.nasm" "$work/templates.asm" "$rtlib"
expect "pushed number" "b8341283eb028907" "$(hexof -j $((512 + 0x21)) -N 8 "$work/templates.exe")"
dot=$(hexof -j $((512 + 0x29)) -N 54 "$work/templates.exe")
stores=89161700890e190089361b00891e1d00893e1f00
loads=8b1617008b0e19008b361b008b1e1d008b3e1f00
expect "dot" "8b0783c30250${stores}bd....ffd5${loads}4444b8" "${dot:0:54}....${dot:58}"
# An offset written in two's complement is a negative displacement.
expect "negative offset" " mov ax,word [si-0x4]" "$(grep -F '[si-0x' "$work/templates.nasm")"
# A header name and an ascii text are taken as written, quotes and all.
grep -A1 '^m1_n2:' "$work/templates.nasm" > "$work/n2"
expect "name of the tick word" $'m1_n2:\n db 0x27' "$(cat "$work/n2")"
ascii=$(printf '%s' "Hi there, 100% ; 'quoted' \"too\"" | od -An -v -tx1 | tr -d ' \n')00
[[ "$(hexof -j 512 "$work/templates.exe")" == *"$ascii"* ]]
expect "ascii text" 0 $?

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
