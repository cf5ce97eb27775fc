#!/usr/bin/env bash
# Without a key the animation goes on: the first frame shows for the first pause, then the
# second frame replaces it, and a key pressed during the second pause ends the run when that
# pause is over. Each frame is compared, cell for cell, with its reference picture in braille.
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

sleep_until_ran 12000
send q
wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
length=$(run_length_ms)
[ "$length" -ge 20000 ] && [ "$length" -lt 30000 ] || fail "ran ${length} ms, expected two pauses"
expect_terminal_restored
expect_eq "$(key_after)" q "key read by the shell after cube"
