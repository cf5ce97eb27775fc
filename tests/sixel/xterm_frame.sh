#!/usr/bin/env bash
# cube in xterm started as a VT340, on a private X server: the window shows frame 1 pixel for
# pixel, centred in the 720 x 520 text area (40 and 20 pixels in, past the 2-pixel border), a key ends the run after its pause with exit status 0, and the
# main screen comes back exactly as it was.
# Usage: xterm_frame.sh CUBE FRAME_PICTURE PICTURE_MATCH
set -euo pipefail
source "$(dirname "$0")/xterm_session.sh"

cube=$1 frame_picture=$2 picture_match=$3

write_shell "$cube"

start_xterm "$STATE/shell.sh"
steady_shot before

"$frame_picture" 1 >"$STATE/frame1.ppm"
touch "$STATE/go"
shows_frame() {
  shot during
  "$picture_match" "$STATE/during.ppm" "$STATE/frame1.ppm" 42 22 2>"$STATE/match"
}
(within 30 "frame 1 at the image's origin" shows_frame) ||
  fail "frame 1 is not at the image's origin: $(cat "$STATE/match")"

xdotool windowfocus --sync "$WINDOW" key x
within 30 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
length=$((($(cat "$STATE/end") - $(cat "$STATE/start")) / 1000000))
[ "$length" -ge 10000 ] && [ "$length" -lt 20000 ] || fail "ran ${length} ms, expected one pause"

within 30 "the main screen as it was" shot_same_as after before
