#!/usr/bin/env bash
# With no terminal and no display, graphics mode cannot be entered: the kernel's message goes to
# standard error, nothing to standard output, and cube exits 1 at once.
set -euo pipefail

cube=$1 out=$(mktemp) err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
start=$(date +%s%N)
status=0
env -u DISPLAY -u WAYLAND_DISPLAY timeout 5 setsid -w "$cube" </dev/null >"$out" 2>"$err" ||
  status=$?
took=$((($(date +%s%N) - start) / 1000000))

source "$(dirname "$0")/../support/waiting.sh"
[ "$status" = 1 ] || fail "exit status $status, expected 1"
[ "$took" -lt 3000 ] || fail "took ${took} ms"
printf 'Graphics Error: Graphics not initialized (use InitGraph)\n' | cmp -s - "$err" ||
  fail "standard error: $(cat "$err")"
[ ! -s "$out" ] || fail "standard output: $(cat "$out")"
