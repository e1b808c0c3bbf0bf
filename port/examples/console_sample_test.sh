#!/usr/bin/env bash
# The console sample as a person sees it: run on a terminal (a tmux pane of
# 80 x 24), keys typed into it, the screen read back as text.
#   console_sample_test.sh SAMPLE [EMULATOR ARGUMENTS...]
# Checks the frame, the time line, the echoed and logged keys, Backspace,
# and that Ctrl-C ends it through its handler with status 0 and the
# terminal's settings put back.
set -euo pipefail
sample=$1; shift
emulator=("$@")
command -v tmux >/dev/null || { echo "tmux is missing (scripts/install-deps.sh installs it)"; exit 1; }

work=$(mktemp -d)
socket=$work/tmux.socket
tmx() { tmux -u -S "$socket" "$@"; }
trap 'tmx kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
export LANG=C.UTF-8 LC_ALL=C.UTF-8
unset TMUX  # a server of its own also when the tests run inside tmux

# The pane runs the sample, then notes its status and the terminal's settings
# and stays open, so that the last screen can still be read.
printf -v run '%q ' "${emulator[@]}" "$sample"
tmx new-session -d -x 80 -y 24 \
  "$run; echo \$? > $work/status; stty -a > $work/stty; exec sleep 600"

screen() { tmx capture-pane -p -t 0; }
fail() { echo "FAIL: $1"; echo "--- screen:"; screen; exit 1; }
# Waits (while the emulator starts or a key is handled) until the screen
# holds a line matching the pattern.
wait_for() {
  for _ in $(seq 600); do
    screen | grep -Eq -- "$1" && return 0
    sleep 0.1
  done
  fail "no line matching: $1"
}
expect() { screen | grep -Eq -- "$1" || fail "no line matching: $1"; }
expect_not() { ! screen | grep -Eq -- "$1" || fail "a line matching: $1"; }

# The time is shown once the frame is drawn.
wait_for '^║  Local time: (Sun|Mon|Tue|Wed|Thu|Fri|Sat) [A-Z][a-z]{2} [0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} [0-9]{4} +║$'
expect '^╔══ Windows CE console sample ═+╗$'
expect '^╚═+╝$'
expect '^╟── Key log ─+╢$'
expect '^║  Type to echo keys; Backspace erases, Enter clears; Ctrl-C ends\. +║$'
[ "$(screen | grep -c '^║.*║$')" -eq 20 ] || fail "the frame's sides are not on every inner line"
# The frame is drawn in colour: bright cyan on blue.
tmx capture-pane -p -e -t 0 | head -1 | grep -Eq $'\e\\[([0-9]+;)*96(;[0-9]+)*m' || fail "no bright cyan frame"
tmx capture-pane -p -e -t 0 | head -1 | grep -Eq $'\e\\[([0-9]+;)*44(;[0-9]+)*m' || fail "no blue background"

tmx send-keys -t 0 h e l l o
wait_for '^║  Keys: hello +║$'
wait_for "^║  key 'o'    virtual key 0x4F +║$"
expect "^║  key 'h'    virtual key 0x48 +║$"

tmx send-keys -t 0 BSpace Up
wait_for '^║  \(no text\)  virtual key 0x26 +║$'
expect '^║  Keys: hell +║$'
expect_not 'Keys: hello'

tmx send-keys -t 0 Enter W
wait_for '^║  Keys: W +║$'

tmx send-keys -t 0 C-c
for _ in $(seq 600); do [ -s "$work/stty" ] && break; sleep 0.1; done
[ -s "$work/stty" ] || fail "the sample did not end after Ctrl-C"
[ "$(cat "$work/status")" = 0 ] || fail "the sample ended with status $(cat "$work/status")"
expect '^║  Ctrl-C: the SIGINT handler ran on the main thread\. Goodbye\. +║$'
expect '^╔══ Windows CE console sample ═+╗$'
expect '^╚═+╝$'
grep -qw -- '-icanon' "$work/stty" && fail "the terminal was left in raw mode"
grep -qw 'icanon' "$work/stty" && grep -qw 'echo' "$work/stty" || fail "the terminal's line mode and echo are not back"
echo "console sample: frame, time, keys and Ctrl-C as expected"
