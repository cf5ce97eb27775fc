#!/usr/bin/env bash
# cube in rxvt-unicode, which prints the body of an application command it does not know (the
# graphics query among cube's questions) as text: the shell's screen after the run is as it was
# before, pixel for pixel, and the run ends with the key.
# Usage: rxvt_shell_screen.sh CUBE
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

cube=$1
write_shell "$cube" "echo 'before cube'"

start_x_server
# No cursor blinking and no scroll bar; focused before as after the key, so that two pictures of
# the same screen are the same.
HOME="$STATE" LC_ALL=C.UTF-8 urxvt -geometry 100x40 -fn fixed +sb +bc -e bash "$STATE/shell.sh" \
  2>"$STATE/urxvt.log" &
PIDS+=($!)
within 20 "rxvt-unicode's shell" test -e "$STATE/ready"
find_window "${PIDS[1]}" rxvt-unicode
xdotool windowfocus --sync "$WINDOW"
steady_shot before

touch "$STATE/go"
within 10 "cube's start" test -e "$STATE/start"
pictured() { ! shot_same_as during before; }
within 10 "the picture" pictured
xdotool windowfocus --sync "$WINDOW" key x
within 15 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
# The terminal may still be drawing what cube wrote last.
(within 10 "the shell's screen as before" shot_same_as after before) ||
  fail "the shell's screen is not as it was before the run"
