#!/usr/bin/env bash
# A program's man page names the options its --help names, no more, no
# fewer: the options of the page's OPTIONS section against every option
# word of the help.
# usage: options.sh PAGE [EMULATOR...] PROGRAM
set -u
page=$1
shift
. "$(dirname "$0")/render.sh"

# Option words: "-x" or "--name", standing after a blank or a bracket.
option_words() {
  grep -oE '(^|[^A-Za-z0-9_/.-])--?[A-Za-z][A-Za-z0-9-]*' | sed 's/^[^-]*//' | sort -u
}

help=$("$@" --help) || { echo "FAIL: $* --help ended with status $?"; exit 1; }
in_help=$(option_words <<<"$help")
in_page=$(render "$page" | awk '/^OPTIONS$/ {on = 1; next} /^[A-Z]/ {on = 0} on' | option_words)
[ -n "$in_page" ] || { echo "FAIL: $page has no options section"; exit 1; }
missing=$(comm -23 <(echo "$in_help") <(echo "$in_page"))
extra=$(comm -13 <(echo "$in_help") <(echo "$in_page"))
[ -z "$missing" ] || echo "FAIL: $page lacks what --help names:" $missing
[ -z "$extra" ] || echo "FAIL: $page names what --help does not:" $extra
[ -z "$missing$extra" ]
