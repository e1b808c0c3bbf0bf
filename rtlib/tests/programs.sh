#!/usr/bin/env bash
# rtlib through small VM-source programs: each is translated by qel, built
# with rtlib by dosbuild and run by dosrun with the standard input given; its
# standard output and exit status must be the ones in the table.
# The DOS program echoes every key it reads through DOS function 01h, so the
# input shows in the output where the program reads it.
set -u
qel=$1 dosbuild=$2 dosrun=$3 rtlib=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pass=0 fail=0

# Prints the name of the entry in rA (a subroutine shared by the programs).
pname=':pname
 r0=[rA+10]
 rA=r0
:pnloop
 r0=byte[rA]
 bz @pndone
 putchar
 r0=rA
 r1=1
 r0=r0+r1
 rA=r0
 r0=0
 bz @pnloop
:pndone
 ret'

# An empty chain of entries and an empty header area; rA = the block.
fresh=' rA=sva
 r0=0
 [rA+4]=r0
 initqel'

program() { # name, stdin, wanted stdout (printf %b escapes), wanted status; source on stdin
  local name=$1 input=$2 want status=$4 got
  want=$(printf '%b.' "$3")
  want=${want%.}
  cat > prog.qel
  if ! "$qel" x prog.qel prog.asm > qel.log 2>&1 ||
     ! "$dosbuild" -o prog.exe prog.asm "$rtlib" 2> build.log; then
    fail=$((fail + 1)); echo "FAIL $name: not built"; cat qel.log build.log 2>/dev/null; return
  fi
  got=$(printf '%s' "$input" | "$dosrun" --max-steps 20000000 prog.exe; echo "[$?]")
  if [ "$got" = "$want[$status]" ]; then pass=$((pass + 1)); else
    fail=$((fail + 1)); printf 'FAIL %s\n  wanted [%s]\n  got    [%s]\n' "$name" "$want[$status]" "$got"; fi
}

program "printhex: blank, four digits, blank" "" " 0000  FFFF  1234  00FF " 0 <<'END'
 r0=0
 printhex
 r0=FFFFFFFF
 printhex
 r0=1234
 printhex
 r0=FF
 printhex
 exit
END

program "printdec: sign, five digits" "" " 00000  32767  -00005  -32768  12345  00001 " 0 <<'END'
 r0=0
 printdec
 r0=7FFF
 printdec
 r0=FFFFFFFB
 printdec
 r0=FFFF8000
 printdec
 r0=3039
 printdec
 r0=1
 printdec
 exit
END

program "sscandec skips all but digits, wraps at 16 bits" "" " 00012  00012  00000  04464 " 0 <<'END'
 r0=@minus
 sscandec
 printdec
 r0=@mixed
 sscandec
 printdec
 r0=@empty
 sscandec
 printdec
 r0=@big
 sscandec
 printdec
 exit
:minus
ascii -12
:mixed
ascii A1B2
:empty
ascii 
:big
ascii 70000
END

program "scanhex consumes the character that ends the number" "1F 1f 12 " \
        "1F  001F 1f 0001   0000 12  0012 " 0 <<END
$fresh
 getword
 getword
 getword
 getword
 scanhex
 printhex
 scanhex
 printhex
 scanhex
 printhex
 scanhex
 printhex
 exit
END

program "the built-in first words, then the keyboard" "X " ":|PLUS|+|;|X X|" 0 <<END
$fresh
 getword
 call @pname
 r0=7C
 putchar
 getword
 call @pname
 r0=7C
 putchar
 getword
 call @pname
 r0=7C
 putchar
 getword
 call @pname
 r0=7C
 putchar
 getword
 call @pname
 r0=7C
 putchar
 exit
$pname
END

program "the fifth word waits for a key that never comes" "" ":PLUS+;" 0 <<END
$fresh
 getword
 call @pname
 getword
 call @pname
 getword
 call @pname
 getword
 call @pname
 getword
 r0=21
 putchar
 exit
$pname
END

long=ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn
program "a word longer than 31 characters is cut to its first 31" "$long " \
        "$long ${long:0:31}" 0 <<END
$fresh
 getword
 getword
 getword
 getword
 getword
 call @pname
 exit
$pname
END

program "a new name without UNDEFINED: no action, cell 3 as parameter" "Z " "Z  0000  0ABC " 0 <<END
$fresh
 r0=ABC
 [rA+C]=r0
 getword
 getword
 getword
 getword
 getword
 r0=[rA+4]
 printhex
 r0=[rA+8]
 printhex
 exit
END

program "a new name takes UNDEFINED's action and parameter, once" "Q Q " \
        "Q  0000  0077 Q  0000 " 0 <<'END'
 rA=sva
 r0=@undef
 [rA+4]=r0
 initqel
 rA=@undef
 r0=77
 [rA+8]=r0
 getword
 getword
 getword
 getword
 getword
 r0=rA
 rA=@first
 [rA]=r0
 rA=@undef
 r0=[rA+4]
 r1=r0
 rA=@first
 rA=[rA]
 r0=[rA+4]
 r0=r0-r1
 printhex
 rA=@first
 rA=[rA]
 r0=[rA+8]
 printhex
 getword
 r1=r0
 rA=@first
 r0=[rA]
 r0=r0-r1
 printhex
 exit
 align 4
:first
 res 4
 align 4
:undef
defword UNDEFINED
 ret
END

program "search is case-sensitive: dup is not DUP" "dup DUP " "dup NDUP S" 0 <<'END'
 rA=sva
 r0=@dupw
 [rA+4]=r0
 initqel
 getword
 getword
 getword
 getword
 getword
 call @same
 getword
 call @same
 exit
:same
 r0=rA
 r1=@dupw
 r0=r0-r1
 bz @yes
 r0=4E
 putchar
 ret
:yes
 r0=53
 putchar
 ret
 align 4
:dupw
defword DUP
 ret
END

program "the header area lies at the stack top; cell 2 moves by the entry's size" "" \
        " 7000  701C  703C " 0 <<END
$fresh
 r0=[rA+8]
 printhex
 getword
 rA=sva
 r0=[rA+8]
 printhex
 getword
 rA=sva
 r0=[rA+8]
 printhex
 exit
END

# 2000 bytes: the four built-in entries take 116, each three-letter name 28,
# so w67 is the first name that does not fit.
words=$(for i in $(seq -w 0 99); do printf 'w%s ' "$i"; done)
full=$(for i in $(seq -w 0 67); do printf 'w%s ' "$i"; done)
program "a full header area: Dictionary overflow, status 0" "$words" "${full}Dictionary overflow\r\n" 0 <<END
$fresh
:again
 getword
 r0=0
 bz @again
END

program "a cell 2 beyond the header area: Dictionary overflow" "" \
        "Dictionary overflow\r\n" 0 <<END
$fresh
 r0=FFF0
 [rA+8]=r0
 getword
 r0=1
 printhex
 exit
END

program "code blocks: _fillmem appends at rC and goes on after the block" "" \
        " 0004  1234  0004  BEEF " 0 <<'END'
 r0=@buf
 rC=r0
code
 r0=1234
 ret
endcode
 r0=rC
 r1=@buf
 r0=r0-r1
 printhex
 rA=@buf
 call rA
 printhex
code
endcode
 r0=rC
 r1=@buf
 r0=r0-r1
 printhex
 r0=BEEF
 printhex
 exit
 align 4
:buf
 res 10
END

program "dumpcode returns at once" "" " 0001 " 0 <<'END'
 dumpcode
 r0=1
 printhex
 exit
END

printf 'AB' > in.txt
: > out.txt
program "files: read to the end, missing files, mode 3, write" "" \
        " 0041  0042  FFFF  FFFF  0000  0000  0000  0001 " 0 <<'END'
 r0=0
 r1=@fin
 fopen
 rA=@h
 [rA]=r0
 call @getc
 call @getc
 call @getc
 call @getc
 rA=@h
 r0=[rA]
 fclose
 r0=0
 r1=@fnone
 fopen
 printhex
 r0=1
 r1=@fnone
 fopen
 printhex
 r0=3
 r1=@fin
 fopen
 printhex
 r0=1
 r1=@fout
 fopen
 rA=@h
 [rA]=r0
 r1=5A
 fputc
 printhex
 rA=@h
 r0=[rA]
 fclose
 exit
:getc
 rA=@h
 r0=[rA]
 fgetc
 printhex
 ret
:fin
ascii in.txt
:fout
ascii out.txt
:fnone
ascii none.txt
 align 4
:h
 res 4
END
if [ "$(cat out.txt)" = Z ]; then pass=$((pass + 1)); else
  fail=$((fail + 1)); echo "FAIL fputc wrote [$(cat out.txt)] to out.txt"; fi

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
