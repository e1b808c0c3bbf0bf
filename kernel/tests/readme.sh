#!/usr/bin/env bash
# Keeps kernel/README.md true to the kernel.
#
#   readme.sh README KERNEL_QEL QEL [DOSBUILD DOSRUN RTLIB_ASM]
#
# 1. The word reference: the words named in the table of the section
#    "## Word reference" (the first code span of each row's second column)
#    are the kernel's built-in words, read from the "defword" lines of
#    kernel.qel, one for one and in the same order.
# 2. The examples: in every "## " section that holds fenced blocks marked
#    "forth", the "forth" blocks, one after another, are the session typed
#    into the kernel; the "vm" blocks, one after another, are what the kernel
#    prints in the virtual machine (qel r, after the toolchain's "Done"
#    line); the "dos" blocks are what the DOS program shows under dosrun,
#    DOS's echo of the input included (only when the DOS tools are given).
#    A "qel" block in the section is VM source that the section adds to the
#    kernel: it goes in behind the "ret" that ends ASR, and the session runs
#    on that kernel.
# Blocks are concatenated without their final line ends; trailing line ends
# of the whole output are not compared.
set -euo pipefail
# shellcheck source=output.sh
source "$(dirname "$0")/output.sh"

abspath() { [ -z "$1" ] || readlink -f "$1"; }
readme=$(abspath "${1:?README}") kernel=$(abspath "${2:?kernel.qel}") qel=$(abspath "${3:?qel}")
dosbuild=$(abspath "${4:-}") dosrun=$(abspath "${5:-}") rtlib=$(abspath "${6:-}")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { failures=$((failures + 1)); echo "FAIL: $*"; }

# --- 1. the word table against the defword lines --------------------------
sed -n 's/^defword \([^ ]*\).*/\1/p' "$kernel" > "$work/kernel-words.txt"
awk '
  /^## / { in_table = ($0 ~ /^## Word reference/); next }
  in_table && /^\| *[0-9]+ *\|/ {
    split($0, cell, "|")
    if (match(cell[3], /`[^`]+`/)) print substr(cell[3], RSTART + 1, RLENGTH - 2)
    else print "(row without a code span: " $0 ")"
  }
' "$readme" > "$work/table-words.txt"
if [ ! -s "$work/table-words.txt" ]; then
  fail "no word table found under \"## Word reference\" in $readme"
elif ! diff "$work/kernel-words.txt" "$work/table-words.txt" > "$work/words.diff"; then
  fail "the word table and the defword lines of $kernel differ (< kernel, > table):"
  grep '^[<>]' "$work/words.diff"
fi

# --- 2. the examples --------------------------------------------------------
# Cuts the README into one directory per section, with the files forth, vm,
# dos and qel holding that section's blocks of each kind.
awk -v root="$work/sections" '
  function append(kind, text,   file) {
    file = dir "/" kind
    printf "%s", text >> file
    close(file)
  }
  /^## / { n++; dir = root "/" sprintf("%02d", n); title = substr($0, 4); next }
  /^```/ && kind == "" && fence == 0 {
    fence = 1; kind = substr($0, 4); body = ""; lines = 0
    if (kind != "forth" && kind != "vm" && kind != "dos" && kind != "qel") kind = "-"
    next
  }
  /^```/ && fence == 1 {
    fence = 0
    if (kind != "-" && n > 0) {
      system("mkdir -p \"" dir "\"")
      print title > (dir "/title"); close(dir "/title")
      # the typed text keeps its line ends; the outputs drop the last one
      append(kind, (kind == "forth" || kind == "qel") ? body "\n" : body)
    }
    kind = ""; next
  }
  fence == 1 { body = (lines++ ? body "\n" : "") $0 }
' "$readme"

compare() { # what, expected file, actual file
  trim_line_ends "$2" > "$2.trimmed"; echo >> "$2.trimmed"
  trim_line_ends "$3" > "$3.trimmed"; echo >> "$3.trimmed"
  if ! cmp -s "$2.trimmed" "$3.trimmed"; then
    fail "$1 (- the README, + the kernel):"
    diff -u --label README --label kernel "$2.trimmed" "$3.trimmed" | tail -n +3 || true
  fi
}

examples=0
for dir in "$work"/sections/*/; do
  [ -e "$dir/forth" ] || continue
  examples=$((examples + 1))
  title=$(cat "$dir/title")
  source=$kernel
  if [ -e "$dir/qel" ]; then
    # The kernel with the section's word added behind the ret that ends ASR.
    source=$dir/kernel.qel
    awk -v addition="$dir/qel" '
      { print }
      /^defword ASR$/ { in_asr = 1 }
      in_asr && $0 == " ret" {
        print ""
        while ((getline line < addition) > 0) print line
        in_asr = 0; added = 1
      }
      END { if (!added) exit 1 }
    ' "$kernel" > "$source" || { fail "$title: no ASR word to add the example behind"; continue; }
  fi
  mkdir -p "$dir/run"
  (cd "$dir/run" && "$qel" x "$source" kernel.asm) > "$dir/assembly.txt"
  if grep -q "Invalid instruction" "$dir/assembly.txt"; then
    fail "$title: the kernel has invalid lines:"; grep -A1 "Invalid instruction" "$dir/assembly.txt"
    continue
  fi
  if [ -e "$dir/vm" ]; then
    (cd "$dir/run" && timeout 20 "$qel" r "$source" < "$dir/forth" > "$dir/vm-raw.txt") || true
    sed '1,/^Done$/d' "$dir/vm-raw.txt" > "$dir/vm-got.txt"
    compare "$title: what the kernel prints in the virtual machine" "$dir/vm" "$dir/vm-got.txt"
  fi
  if [ -e "$dir/dos" ] && [ -n "$dosrun" ]; then
    if "$dosbuild" -o "$dir/run/kernel.exe" "$dir/run/kernel.asm" "$rtlib" > "$dir/build.txt" 2>&1; then
      (cd "$dir/run" && timeout 20 "$dosrun" kernel.exe < "$dir/forth" > "$dir/dos-got.txt") || true
      compare "$title: what the DOS program shows" "$dir/dos" "$dir/dos-got.txt"
    else
      fail "$title: dosbuild failed:"; cat "$dir/build.txt"
    fi
  fi
done
[ "$examples" -gt 0 ] || fail "no example sessions (\"forth\" blocks) found in $readme"

echo "kernel README: $(wc -l < "$work/table-words.txt") words in the table, $examples example sessions, $failures failures"
[ "$failures" = 0 ]
