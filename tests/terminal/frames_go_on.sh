#!/usr/bin/env bash
# Without a key the animation goes on: the first frame shows for the first pause, then the
# second frame replaces it and the run goes on. Each frame is compared, cell for cell, with its
# reference picture in braille. A key ends a later pause as it ends the first (the frame loop's
# tests show it on their clock); here an ending signal ends the run once frame 2 is seen.
# Usage: frames_go_on.sh CUBE BRAILLE_FRAME
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

braille_frame=$2
"$braille_frame" 1 >"$STATE/frame1.txt"
"$braille_frame" 2 >"$STATE/frame2.txt"
shows_frame() { [ "$(screen)" = "$(cat "$STATE/frame$1.txt")" ]; }

start_terminal "$1"
expect_eq "$(pane '#{pane_width}x#{pane_height}')" 80x24 "terminal size"
run_cube
within 10 "frame 1" shows_frame 1
sleep_until_ran 9000
shows_frame 1 || fail "frame 1 did not last its pause: $(screen)"
within 10 "frame 2" shows_frame 2
ended && fail "ended after the first pause without a key"

expect_ended_by_signal TERM 143 Terminated
