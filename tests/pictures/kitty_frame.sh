#!/usr/bin/env bash
# cube in kitty, whose text area holds the screen: the window shows frame 1 pixel for pixel in
# #55FF55 at the text area's top left on #000000, a key ends the run with exit status 0, and
# the main screen comes back exactly as it was.
# Usage: kitty_frame.sh CUBE FRAME_PICTURE SCREEN_CHECK
set -euo pipefail
source "$(dirname "$0")/kitty_session.sh"

cube=$1 frame_picture=$2 screen_check=$3
write_shell "$cube"
start_kitty 800 600 "$STATE/shell.sh"
steady_shot before

"$frame_picture" 1 >"$STATE/frame1.ppm"
touch "$STATE/go"
shows_frame() {
  shot during
  "$screen_check" "$STATE/during.ppm" "$BACKGROUND" "$STATE/frame1.ppm" 2>"$STATE/check"
}
(within 30 "frame 1 shown exactly" shows_frame) ||
  fail "frame 1 is not shown exactly: $(cat "$STATE/check")"

xdotool windowfocus --sync "$WINDOW" key x
within 30 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
within 30 "the main screen as it was" shot_same_as after before
