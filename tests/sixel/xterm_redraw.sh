#!/usr/bin/env bash
# A whole run's sixel presentations, all 91 frames of the cycle, sent to xterm at once: the
# window shows the last frame pixel for pixel, and still does after xterm redraws it from what
# it keeps (images that only patch the one before do not survive that).
# Usage: xterm_redraw.sh SIXEL_FRAMES FRAME_PICTURE PICTURE_MATCH
set -euo pipefail
source "$(dirname "$0")/xterm_session.sh"

sixel_frames=$1 frame_picture=$2 picture_match=$3
frames=91

"$sixel_frames" "$frames" >"$STATE/run.six"
"$frame_picture" "$frames" >"$STATE/last.ppm"
cat >"$STATE/shell.sh" <<SHELL
stty raw -echo
touch "$STATE/ready"
until [ -e "$STATE/go" ]; do sleep 0.02; done
cat "$STATE/run.six"
touch "$STATE/sent"
exec sleep 600
SHELL

start_xterm "$STATE/shell.sh"
touch "$STATE/go"
within 10 "the frames sent" test -e "$STATE/sent"
shows_last() {
  shot now
  "$picture_match" "$STATE/now.ppm" "$STATE/last.ppm" 2 2 2>"$STATE/match"
}
(within 30 "frame $frames shown" shows_last) || fail "frame $frames is not shown: $(cat "$STATE/match")"
redraw
(within 30 "frame $frames shown again" shows_last) || fail "frame $frames is not shown after a redraw: $(cat "$STATE/match")"
