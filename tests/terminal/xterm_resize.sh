#!/usr/bin/env bash
# cube's braille picture in xterm, which moves its main screen by the alternate screen's cursor
# row when it shrinks: resized during the run, it gives the shell's lines back where they were.
# Usage: xterm_resize.sh CUBE
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

cube=$1
write_shell "$cube" 'export LC_ALL=C.UTF-8; for n in 1 2 3 4 5; do echo "shell line $n"; done'

start_x_server
xterm -b 2 -geometry 120x40 -e bash "$STATE/shell.sh" &
PIDS+=($!)
within 10 "xterm's shell" test -e "$STATE/ready"
find_window "${PIDS[1]}" xterm
# The shell's lines: six rows of xterm's 6 x 13 font inside its border.
lines() { import -window "$WINDOW" -depth 8 -crop 300x80+0+0 +repage "ppm:$STATE/$1.ppm"; }
steady_shot before lines
lines_as_before() { lines "$1" && cmp -s "$STATE/$1.ppm" "$STATE/before.ppm"; }

touch "$STATE/go"
picture_up() { ! lines_as_before now; } # the alternate screen has none of the shell's lines
within 10 "the picture" picture_up
xdotool windowsize --sync "$WINDOW" 724 290 # 120 x 22 cells
sleep 1
xdotool windowfocus --sync "$WINDOW" key x
within 30 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
(within 30 "the shell's lines as they were" lines_as_before after) || fail "the shell's lines moved"
