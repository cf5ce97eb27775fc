#!/usr/bin/env bash
# cube in kitty, whose text area holds the screen SCALE times each way (not more): the window
# shows frame 1 in #55FF55 on #000000, each pixel a square of SCALE x SCALE, centred in the
# text area, a key ends the run with exit status 0, and the main screen comes back exactly as
# it was. The window is WIDTH x HEIGHT pixels, 800 x 600 and scale 1 when not given.
# Usage: kitty_frame.sh CUBE FRAME_PICTURE SCREEN_CHECK [WIDTH HEIGHT SCALE]
set -euo pipefail
cube=$1 frame_picture=$2 screen_check=$3 width=${4:-800} height=${5:-600} scale=${6:-1}
X_SCREEN="$((width + 200))x$((height + 200))"
source "$(dirname "$0")/kitty_session.sh"

write_shell "$cube"
start_kitty "$width" "$height" "$STATE/shell.sh"
steady_shot before

"$frame_picture" 1 >"$STATE/frame1.ppm"
touch "$STATE/go"
# Frame 1 stays ten seconds, less than the wait: a failure tells of the shot that came closest
# (fewest pixels wrong), not of the last one, which may show a later frame.
shows_frame() {
  shot during
  "$screen_check" "$STATE/during.ppm" "$BACKGROUND" "$STATE/frame1.ppm" "$scale" 2>"$STATE/check" &&
    return
  local wrong
  wrong=$(grep -o '^[0-9]* pixels' "$STATE/check" | tail -1) || true
  wrong=${wrong% pixels}
  if [ ! -e "$STATE/closest" ] || { [ -n "$wrong" ] && [ "$wrong" -lt "$(cat "$STATE/wrong")" ]; }; then
    cp "$STATE/check" "$STATE/closest"
    echo "${wrong:-$((1 << 62))}" >"$STATE/wrong"
  fi
  return 1
}
(within 30 "frame 1 shown exactly" shows_frame) ||
  fail "frame 1 is not shown exactly at scale $scale: $(cat "$STATE/closest")"

xdotool windowfocus --sync "$WINDOW" key x
within 30 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
within 30 "the main screen as it was" shot_same_as after before
