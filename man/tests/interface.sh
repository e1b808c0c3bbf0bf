#!/usr/bin/env bash
# The C interface's man page names every function, type and constant of the
# headers, and nothing that they do not declare.
# usage: interface.sh PAGE HEADER...
set -u
page=$1
shift
. "$(dirname "$0")/render.sh"

# Names of the interface: qel_... and QEL_..., not the parts of qel::target.
interface_names() {
  grep -oE '(^|[^A-Za-z0-9_:])(qel_[a-z0-9_]+|QEL_[A-Z0-9_]+)' | sed 's/^[^qQ]*//' | sort -u
}

in_headers=$(cat "$@" | interface_names)
in_page=$(render "$page" | interface_names)
missing=$(comm -23 <(echo "$in_headers") <(echo "$in_page"))
extra=$(comm -13 <(echo "$in_headers") <(echo "$in_page"))
[ -z "$missing" ] || echo "FAIL: $page lacks what the headers declare:" $missing
[ -z "$extra" ] || echo "FAIL: $page names what the headers do not declare:" $extra
[ -z "$missing$extra" ]
