#!/usr/bin/env bash
# Golden tests for command-line behaviour: runs every case of a case file and
# compares standard output and exit status with the expected ones.
#
# usage: run-cases.sh PROGRAM CASEFILE [BUILD]
#
# BUILD names the build of qel that PROGRAM is: "qel" (the default, the
# 32-bit Linux build) or "qel16" (the 16-bit DOS build). One table serves
# both; a case says where the builds differ.
#
# Case file format, one case after the other:
#   === NAME
#   only: BUILD                   (optional; the case runs for that build only)
#   args: MODE prog.qel [more]    (optional; default "r prog.qel")
#   status: N                     (optional; default 0)
#   status@BUILD: N               (optional; the status for that build)
#   SECTION@BUILD: SED-EXPRESSION (optional, repeatable; for that build the
#                                  section (source, stdout, file:NAME, ...)
#                                  is the plain one edited by these sed
#                                  expressions)
#   --- source | stdin | qelin | stdout | stderr | file:NAME
#   ...lines of that section...
# A section name ending in "-nonl" (source-nonl, stdout-nonl) drops the final
# line end. Standard error is compared only when a "stderr" section is
# given and RUN_CASES_IGNORE_STDERR is not set (the same cases then check a
# way of running whose standard error differs). "source" becomes prog.qel,
# "qelin" becomes qelin.txt, "file:NAME" is a file the case expects the
# program to have written. A section name followed by @BUILD (stdout@qel16,
# stdout-nonl@qel16) stands in for the plain section when the program is that
# build, and is dropped otherwise.
set -u
prog=$(readlink -f "$1")
cases=$(readlink -f "$2")
build=${3:-qel}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

awk -v root="$work" '
  function flush() { if (out != "") close(out) }
  /^=== / { flush(); name = $2; dir = root "/" name; system("mkdir -p \"" dir "/run\""); out = ""; delete seen; next }
  /^args: / && out == "" { sub(/^args: /, ""); print > (dir "/args"); close(dir "/args"); next }
  /^only: / && out == "" { sub(/^only: /, ""); print > (dir "/only"); close(dir "/only"); next }
  /^status(@[a-z0-9]+)?: / && out == "" {
    f = $1; sub(/:$/, "", f); sub(/^[^:]*: /, ""); print > (dir "/" f); close(dir "/" f); next
  }
  /^[a-z][^ @]*@[a-z0-9]+: / && out == "" {
    f = $1; sub(/:$/, "", f); sub(/^[^ ]* /, ""); print >> (dir "/edit." f); close(dir "/edit." f); next
  }
  /^--- / {
    flush(); sec = $2; gsub(/[\/]/, "_", sec)
    # A section met twice means the case before it swallowed the next case
    # (its last expected line lacks a line end: use a "-nonl" section).
    if (sec in seen) { print "case " name ": section " sec " given twice" > "/dev/stderr"; bad = 1; exit 1 }
    seen[sec] = 1; out = dir "/sec." sec; printf "" > out; next
  }
  { if (out != "") print >> out }
  END { exit bad }
' "$cases" || exit 1

pass=0 fail=0 skipped=0
for dir in "$work"/*/; do
  name=$(basename "$dir")
  run="$dir/run"
  if [ -e "$dir/only" ] && [ "$(cat "$dir/only")" != "$build" ]; then
    skipped=$((skipped + 1)); continue
  fi
  # This build's sections and status stand in for the plain ones.
  for f in "$dir"/sec.*@* "$dir"/status@*; do
    [ -e "$f" ] || continue
    [ "${f##*@}" = "$build" ] || { rm "$f"; continue; }
    plain=${f%@*}
    rm -f "${plain%-nonl}" "${plain%-nonl}-nonl"
    mv "$f" "$plain"
  done
  for f in "$dir"/sec.*-nonl; do
    [ -e "$f" ] || continue
    head -c -1 "$f" > "${f%-nonl}" && rm "$f"
  done
  for f in "$dir"/edit.*@"$build"; do
    [ -e "$f" ] || continue
    sec=${f##*/edit.}; sec=$dir/sec.${sec%@*}
    sed -f "$f" "$sec" > "$sec.edited" && mv "$sec.edited" "$sec"
  done
  # A program names itself in its usage, version and file-less messages.
  if [ "$build" != qel ]; then
    for sec in "$dir/sec.stdout" "$dir/sec.stderr"; do
      [ -e "$sec" ] || continue
      sed -e "s/^qel\([: ]\)/$build\1/" -e "s/^usage: qel /usage: $build /" \
        -e "s/'qel --help'/'$build --help'/g" "$sec" > "$sec.named" && mv "$sec.named" "$sec"
    done
  fi
  [ -e "$dir/sec.source" ] && cp "$dir/sec.source" "$run/prog.qel"
  [ -e "$dir/sec.qelin" ] && cp "$dir/sec.qelin" "$run/qelin.txt"
  stdin=/dev/null
  [ -e "$dir/sec.stdin" ] && stdin="$dir/sec.stdin"
  args="r prog.qel"
  [ -e "$dir/args" ] && args=$(cat "$dir/args")
  want_status=0
  [ -e "$dir/status" ] && want_status=$(cat "$dir/status")
  # shellcheck disable=SC2086
  (cd "$run" && timeout 20 "$prog" $args < "$stdin" > "$dir/actual" 2> "$dir/stderr")
  status=$?
  ok=1
  if [ "$status" != "$want_status" ]; then
    echo "FAIL $name: status $status, expected $want_status"; ok=0
  fi
  if ! cmp -s "$dir/actual" "$dir/sec.stdout"; then
    echo "FAIL $name: standard output differs (expected, actual):"
    diff <(od -c "$dir/sec.stdout") <(od -c "$dir/actual") | head -20
    ok=0
  fi
  if [ -z "${RUN_CASES_IGNORE_STDERR:-}" ] && [ -e "$dir/sec.stderr" ] && ! cmp -s "$dir/sec.stderr" "$dir/stderr"; then
    echo "FAIL $name: standard error differs:"; cat "$dir/stderr"; ok=0
  fi
  for f in "$dir"/sec.file:*; do
    [ -e "$f" ] || continue
    fname=${f##*/sec.file:}
    if ! cmp -s "$f" "$run/$fname"; then
      echo "FAIL $name: file $fname differs or is missing"; ok=0
    fi
  done
  if [ $ok = 1 ]; then pass=$((pass + 1)); else fail=$((fail + 1)); fi
done
echo "$pass passed, $fail failed, $skipped for the other build"
[ "$fail" = 0 ]
