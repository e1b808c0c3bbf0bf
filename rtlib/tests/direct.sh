#!/usr/bin/env bash
# rtlib under dosrun, called from hand-written programs in the form of qel's
# generated code: number output and input, the built-in first words, entry
# making with and without UNDEFINED, _fillmem, the file routines, and the
# full header area.
set -u
dosbuild=$1 dosrun=$2 rtlib=$3 fixtures=$4 qel=$5 frame=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
pass=0 fail=0

expect() { # name, wanted, got
  if [ "$2" = "$3" ]; then pass=$((pass + 1)); else
    fail=$((fail + 1)); printf 'FAIL %s\n  wanted [%s]\n  got    [%s]\n' "$1" "$2" "$3"; fi
}

run() { # program, stdin; leaves stdout in out and the status in status
  bash "$frame" "$qel" "$fixtures/$1.asm" "$1.asm" && "$dosbuild" -o "$1.exe" "$1.asm" "$rtlib" || { fail=$((fail + 1)); echo "FAIL building $1"; }
  out=$(printf '%s' "$2" | "$dosrun" --max-steps 20000000 "$1.exe"; echo "[$?]")
}

printf 'AB' > in.txt
: > out.txt
run direct 'X X Q DUP dup 1F 1f 12 '
want=' 0000  FFFF  1234 '                         # printhex 0, FFFFFFFFh, 1234h
want+=' 00000  32767  -00005  -32768  12345 '     # printdec
want+=' 00012  00012  00000  04464 '              # sscandec of -12, A1B2, "", 70000
want+=':|PLUS|+|;|'                               # the built-in first words
want+=' 0000  0ABC '                              # ";" has no action, cell 3 as parameter
want+='X  7074 X  7074 '                          # echo, and the same entry twice
want+='Q  0000  0123 '                            # UNDEFINED's action and parameter
want+='DUP  70AC dup  70C8 '                      # two names, two entries
want+='1F  001F 1f 0001   0000 12  0012 '         # scanhex: the ending character is consumed
want+=' 1111  5555  2222  3333  4444 '            # _fillmem keeps ax, si, bx, cx, dx
want+=' 0004  1234  0004 '                        # di moved by 4, the template runs, empty block
want+=' 0041  0042  FFFF  FFFF '                  # fgetc of AB, then end of file twice
want+=' 0000  0000  0000 '                        # fopen of a missing file (read, write), mode 3
want+=' 0001 '                                    # fputc
expect "routines" "$want[0]" "$out"
expect "written file" "Z" "$(cat out.txt)"

# 2000 bytes: the four built-in entries take 116, each three-letter name 28,
# so w67 is the first name that does not fit.
words=$(for i in $(seq -w 0 99); do printf 'w%s ' "$i"; done)
run overflow "$words"
want=$(for i in $(seq -w 0 67); do printf 'w%s ' "$i"; done)
expect "dictionary overflow" "${want}Dictionary overflow"$'\r\n'"[0]" "$out"

echo "$pass passed, $fail failed"
[ "$fail" = 0 ]
