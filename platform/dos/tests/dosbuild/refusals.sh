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
refuse "control bytes quoted"  "'a\x1b[2Jb\tc'"            "t.asm:5: a line starts with a label, an instruction or a directive, not 'a\\x1B[2Jb\\x09c'"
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

# A name nobody defines is reported once, at its first line, however often
# it is used and in whichever segment.
once() { # name, body, expected message
  program "$2" > t.asm
  check "$1" "$3" 1
  local uses
  uses=$("$dosbuild" -o t.exe t.asm 2>&1 | grep -cF "${3#*: }")
  if [ "$uses" = 1 ]; then pass=$((pass + 1)); else
    fail=$((fail + 1)); echo "FAIL $1: reported $uses times"; fi
}
once "undefined external" "extrn _gone\n lea bp,_gone\n call _gone\n lea bp,_gone" \
  "t.asm:6: undefined external '_gone'"
once "external first used in .data" "extrn _gone\n.data\n dw _gone\n.code\n lea bp,_gone" \
  "t.asm:7: undefined external '_gone'"
# A routine of the runtime library names the library that defines it.
refuse "runtime routine without rtlib" "extrn _printhex\n lea bp,_printhex" \
  "t.asm:6: undefined external '_printhex' (a routine of the runtime library: give rtlib/rtlib.asm as an input too, or --rtlib)"
once "undefined symbol" " jge nowhere\n jmp nowhere\n dw nowhere" "t.asm:5: undefined symbol 'nowhere'"

printf '.model tiny\n.stack 07000h\n.code\nstart:\n ret\n' > t.asm
check "no end" "t.asm: the file has no end directive" 1
printf '.model tiny\n.stack 0100h\n.code\nstart:\n ret\nend start\n' > t.asm
check "stack below its room" "code and data end at 0x1 and reach into the stack's room (0x0 to 0x100)" 1
printf '.model tiny\n.code\nstart:\n ret\nend start\n' > t.asm
check "no stack" "no file gives .stack" 1
printf '.model tiny\n.stack 07000h\n.code\nstart:\n ret\nend\n' > t.asm
check "no entry" "no file names an entry point" 1
rm -f t.asm
check "missing file" "t.asm: cannot read the file: No such file or directory" 1
mkdir folder
printf '.model tiny\n.stack 07000h\n.code\nstart:\n ret\nend start\n' > ok.asm

# Command lines and outputs: each case is a name, the status, a text that
# standard error must hold (standard output for help), and the arguments. A
# run that fails leaves no t.exe behind.
command() { # name, status, expected text, arguments...
  local name=$1 status=$2 want=$3 got rc
  shift 3
  got=$("$@" 2>&1); rc=$?
  if [ "$rc" = "$status" ] && [[ "$got" == *"$want"* ]] && { [ "$status" = 0 ] || [ ! -e t.exe ]; }; then
    pass=$((pass + 1))
  else
    fail=$((fail + 1))
    printf 'FAIL %s: status %s, wanted %s and "%s"; got:\n%s\n' "$name" "$rc" "$status" "$want" "$got"
  fi
  rm -f t.exe
}
usage="usage: dosbuild -o PROG.EXE [--nasm FILE] PROG.ASM"
command "no arguments"       2 "$usage"                          "$dosbuild"
command "unknown option"     2 "dosbuild: unknown option '-x'"   "$dosbuild" -x -o t.exe ok.asm
command "control bytes of an option" 2 "dosbuild: unknown option '-x\\x1B]0;t\\x07'" "$dosbuild" "-x"$'\e]0;t\a' -o t.exe ok.asm
command "-o without a name"  2 "dosbuild: -o needs a file name"  "$dosbuild" ok.asm -o
command "--nasm at the end"  2 "dosbuild: --nasm needs a file name" "$dosbuild" -o t.exe ok.asm --nasm
command "no -o"              2 "dosbuild: no executable named with -o" "$dosbuild" ok.asm
command "no input"           2 "dosbuild: no input file"         "$dosbuild" -o t.exe
command "output onto input"  2 "the executable ok.asm would overwrite ok.asm" "$dosbuild" -o ok.asm ok.asm
command "copy onto input"    2 "the NASM copy ./ok.asm would overwrite ok.asm" \
  "$dosbuild" -o t.exe --nasm ./ok.asm ok.asm
# The same file by a second name: a hard link, a symbolic link, or two
# spellings of a file that is not there yet.
ln ok.asm hard.asm
ln -s ok.asm soft.asm
command "output onto a hard link of the input" 2 "the executable hard.asm would overwrite ok.asm" \
  "$dosbuild" -o hard.asm ok.asm
command "copy onto a symbolic link of the input" 2 "the NASM copy soft.asm would overwrite ok.asm" \
  "$dosbuild" -o t.exe --nasm soft.asm ok.asm
command "copy and executable, one new file" 2 "the executable t.exe would overwrite ./t.exe" \
  "$dosbuild" -o t.exe --nasm ./t.exe ok.asm
cmp -s ok.asm hard.asm
command "the refused runs left the input as it was" 0 "" test $? = 0
rm hard.asm soft.asm
command "NASM copy in a missing folder" 1 "dosbuild: cannot write no-such-dir/x.nasm: No such file or directory" \
  "$dosbuild" -o t.exe --nasm no-such-dir/x.nasm ok.asm
command "executable in a missing folder" 1 "dosbuild: cannot write no-such-dir/t.exe: No such file or directory" \
  "$dosbuild" -o no-such-dir/t.exe ok.asm
command "executable onto a folder" 1 "dosbuild: cannot write folder: Is a directory" "$dosbuild" -o folder ok.asm
# The full device through a link of our own, so that a dosbuild that removes
# what it failed to write takes the link, never the device.
ln -s /dev/full full
command "executable onto a full device" 1 "dosbuild: cannot write full: No space left on device" \
  "$dosbuild" -o full ok.asm
command "no temporary folder" 1 "dosbuild: cannot make a temporary folder no-such-dir/dosbuild." \
  env TMPDIR=no-such-dir "$dosbuild" -o t.exe ok.asm
command "no nasm"            1 "dosbuild: cannot run no-such-dir/nasm" \
  env DOSBUILD_NASM=no-such-dir/nasm "$dosbuild" -o t.exe ok.asm
: > t.exe
command "a folder as input; an earlier run's executable goes" 1 "dosbuild: folder: cannot read the file: Is a directory" \
  "$dosbuild" -o t.exe ok.asm folder
[ -d folder ] && [ -L full ] && [ -s ok.asm ]
command "outputs that failed leave the folder, the link and the input" 0 "" test $? = 0
for help in -h --help; do
  command "$help" 0 "$usage" "$dosbuild" "$help"
  out=$("$dosbuild" "$help" 2> err.txt)
  command "$help on standard output alone" 0 "" test -n "$out" -a ! -s err.txt
done

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
