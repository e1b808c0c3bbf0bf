#!/usr/bin/env bash
# Builds a table of words from a corpus with GNU binutils for ARM as the oracle.
#
# usage: oracle.sh CORPUS OUTPUT.inc
#
# A corpus line is "GNU-INSTRUCTION ## TEXT [## FLAGS]"; blank lines and lines
# starting with "#" are skipped. A "%c" in the instruction makes one record per
# condition: %c becomes eq, ne, ... le and, for always, nothing; the record then
# carries the condition code (0 to 14), else -1. Every instruction is assembled
# by arm-linux-gnueabi-as and its word written into the record:
#   { condition, "TEXT", "FLAGS", 0xWORD, "GNU-INSTRUCTION" },
set -euo pipefail
corpus=$1
output=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -F ' ## ' '
BEGIN { split("eq ne cs cc mi pl vs vc hi ls ge lt gt le", suffix, " ") }
/^[ \t]*(#|$)/ { next }
{
  if (index($1, "%c")) {
    for (c = 0; c < 15; c++) {
      g = $1; s = (c < 14) ? suffix[c + 1] : ""
      sub(/%c/, s, g)
      printf "%d\t%s\t%s\t%s\n", c, g, $2, $3
    }
  } else {
    printf "-1\t%s\t%s\t%s\n", $1, $2, $3
  }
}' "$corpus" > "$work/records"

{ echo ".syntax unified"; echo ".arch armv6k"; echo ".arm"; cut -f2 "$work/records"; } > "$work/corpus.s"
arm-linux-gnueabi-as -W -o "$work/corpus.o" "$work/corpus.s"
arm-linux-gnueabi-objcopy -O binary -j .text "$work/corpus.o" "$work/corpus.bin"
od -An -v -tx4 "$work/corpus.bin" | tr -s ' \t' '\n\n' | sed '/^$/d' > "$work/words"

records=$(wc -l < "$work/records")
words=$(wc -l < "$work/words")
if [ "$records" -ne "$words" ]; then
  echo "oracle.sh: $records instructions but $words words" >&2
  exit 1
fi

paste "$work/records" "$work/words" | awk -F '\t' '
function quote(s) { gsub(/\\/, "\\\\", s); gsub(/"/, "\\\"", s); return "\"" s "\"" }
{ printf "{%d, %s, %s, 0x%s, %s},\n", $1, quote($3), quote($4), $5, quote($2) }' > "$output.tmp"
mv "$output.tmp" "$output"
