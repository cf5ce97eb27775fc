#!/usr/bin/env bash
# cmake --install into a prefix of the test's own: the program in bin/, its window module in
# the library directory, where the installed program finds and loads it for a window on an X
# server, and its manual page in share/man/man6/, where man finds it and renders it without a
# warning.
# Usage: install.sh BUILD_DIR CUBE
set -euo pipefail
source "$(dirname "$0")/../support/waiting.sh"

build=$1 cube=$2
prefix=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do stop_child "$pid"; done; rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/cube" ] || fail "no program at bin/cube"
cmp -s "$prefix/bin/cube" "$cube" || fail "bin/cube is not the program built"
[ -f "$prefix/share/man/man6/cube.6" ] || fail "no manual page at share/man/man6/cube.6"

# As man cube shows it from that prefix; groff's warnings go to standard error.
page=$(MANWIDTH=80 man --warnings -M "$prefix/share/man" 6 cube 2>"$prefix/warnings")
[ ! -s "$prefix/warnings" ] || fail "the manual page renders with warnings: $(cat "$prefix/warnings")"
grep -q '^CUBE(6)' <<<"$page" || fail "man cube does not show the page of section 6"
for heading in NAME SYNOPSIS DESCRIPTION DISPLAYS KEYS 'EXIT STATUS' SIGNALS; do
  grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading section"
done

module=$(find "$prefix" -name cube-window.so)
[ -n "$module" ] || fail "no window module cube-window.so installed"
case $module in "$prefix"/lib*/cube/cube-window.so) ;; *) fail "the window module is at $module" ;; esac

Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$prefix/display" 2>/dev/null &
pids+=($!)
within 10 "the X server" test -s "$prefix/display"
DISPLAY=":$(cat "$prefix/display")" "$prefix/bin/cube" </dev/null >/dev/null 2>&1 &
pids+=($!)
within 5 "the installed program's window module" grep -qF "$module" "/proc/${pids[1]}/maps"
