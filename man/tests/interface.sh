#!/usr/bin/env bash
# A man page of the C interface names every function, type and constant that
# its header declares, and no name that the headers do not declare (it may
# name those of the other headers given).
# usage: interface.sh PAGE HEADER [OTHER_HEADER...]
set -u
page=$1 header=$2
shift
. "$(dirname "$0")/render.sh"

# Names of the interface: qel_... and QEL_..., not the parts of qel::target.
interface_names() {
  grep -oE '(^|[^A-Za-z0-9_:])(qel_[a-z0-9_]+|QEL_[A-Z0-9_]+)' | sed 's/^[^qQ]*//' | sort -u
}
# What a header declares: its text without the comments.
declared() { perl -0pe 's{/\*.*?\*/}{}gs; s{//[^\n]*}{}g' "$@" | interface_names; }

in_header=$(declared "$header")
in_headers=$(declared "$@")
in_page=$(render "$page" | interface_names)
missing=$(comm -23 <(echo "$in_header") <(echo "$in_page"))
extra=$(comm -13 <(echo "$in_headers") <(echo "$in_page"))
[ -z "$missing" ] || echo "FAIL: $page lacks what $(basename "$header") declares:" $missing
[ -z "$extra" ] || echo "FAIL: $page names what the headers do not declare:" $extra
[ -z "$missing$extra" ]
