#!/usr/bin/env bash
# Text that dosbuild must refuse: each case is a program body and the message
# expected on standard error, which names the file and line at fault.
set -u
dosbuild=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pass=0 fail=0

# The body starts at line 5 of t.asm.
program() {
  printf '.model tiny\n.stack 07000h\n.code\nstart:\n%b\n ret\nend start\n' "$1"
}

check() { # name, expected message, status
  local name=$1 want=$2 status=$3 got rc
  got=$("$dosbuild" -o t.exe t.asm 2>&1); rc=$?
  if [ "$rc" = "$status" ] && [[ "$got" == *"$want"* ]] && [ ! -e t.exe ]; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    printf 'FAIL %s: status %s, wanted %s and "%s"; got:\n%s\n' "$name" "$rc" "$status" "$want" "$got"
  fi
  rm -f t.exe
}

refuse() { # name, body, expected message
  program "$2" > t.asm
  check "$1" "$3" 1
}

refuse "unknown mnemonic"      " movx ax,bx"                "t.asm:5: unknown instruction or directive 'movx'"
refuse "address as a value"    " mov ax,x\nx: dw 0"         "t.asm:5: 'x' is an address: write offset x"
refuse "undefined symbol"      " jge nowhere"               "t.asm:5: undefined symbol 'nowhere'"
refuse "undefined external"    "extrn _gone\n lea bp,_gone" "t.asm:6: undefined external '_gone'"
refuse "label twice"           "x:\nx:"                     "t.asm:6: 'x' is defined twice (first at line 5)"
refuse "register as label"     "si:"                        "t.asm:5: 'si' is a reserved word"
refuse "byte too large"        " mov cl,0100h"              "t.asm:5: the value 0x100 does not fit in a byte"
refuse "word too large"        " mov ax,012345h"            "t.asm:5: the value 0x12345 does not fit in a word"
refuse "size unknown"          " inc [si]"                  "t.asm:5: inc needs byte ptr or word ptr here"
refuse "sizes differ"          " mov al,[word ptr si]"      "t.asm:5: the operands of mov differ in size"
refuse "two memory operands"   " mov [si],[di]"             "t.asm:5: two memory operands"
refuse "shift by two"          " shl ax,2"                  "t.asm:5: the 8086 shifts by 1 or by cl only"
refuse "push a number"         " push 5"                    "t.asm:5: the 8086 cannot push a number"
refuse "bad address register"  " mov ax,[dx]"               "t.asm:5: 'dx' cannot address memory"
refuse "stray text"            " mov ax,bx cx"              "t.asm:5:"
refuse "bad character"         " mov ax,#1"                 "t.asm:5: unexpected character '#'"
refuse "open string"           " db 'abc"                   "t.asm:5: string without its closing quote"
refuse "code in .data?"        ".data?\n nop\n.code"             "t.asm:6: instructions do not belong in .data?"
refuse "values in .data?"      ".data?\n db 1\n.code"            "t.asm:6: .data? holds only uninitialised data (?)"
refuse "far proc"              "p proc far\np endp"         "t.asm:5: only near procs"
refuse "endp mismatch"         "p proc\nq endp"             "t.asm:6: endp 'q' closes proc 'p'"
refuse "endp without name"    " endp"                      "t.asm:5: endp needs the name of its proc"
refuse "segment with operands" ".code 1"                    "t.asm:5: .code takes no operands"
refuse "other model"           ".model small"               "t.asm:5: only .model tiny is known"
refuse "block over 255 bytes"  " db b1-a1\na1:\n db 256 dup (0)\nb1:" "t.asm:5: error: byte data exceeds bounds"
refuse "short jump too far"    " je far_away\n db 200 dup (0)\nfar_away:" "t.asm:5: error: short jump is out of range"
refuse "into the stack's room" " db 06900h dup (0)"         "code and data end at 0x6901 and reach into the stack's room (0x6800 to 0x7000)"
refuse "past 64 KiB"           ".data?\n db 09001h dup (?)\n.code" "the program passes 64 KiB"

printf '.model tiny\n.stack 07000h\n.code\nstart:\n ret\n' > t.asm
check "no end" "t.asm: the file has no end directive" 1
printf '.model tiny\n.code\nstart:\n ret\nend start\n' > t.asm
check "no stack" "no file gives .stack" 1
printf '.model tiny\n.stack 07000h\n.code\nstart:\n ret\nend\n' > t.asm
check "no entry" "no file names an entry point" 1
rm -f t.asm
check "missing file" "t.asm: cannot read the file" 1
"$dosbuild" > /dev/null 2>&1; rc=$?
if [ "$rc" = 2 ]; then pass=$((pass + 1)); else fail=$((fail + 1)); echo "FAIL usage: status $rc"; fi

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
