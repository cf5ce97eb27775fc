#!/usr/bin/env bash
# Without a key the animation goes on: after the first pause the next frame replaces the picture,
# and a key pressed during the second pause ends the run when that pause is over.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

start_terminal "$1"
run_cube
within 10 "the picture" shows_picture
sleep_until_ran 9000
first=$(screen)
next_frame() { shows_picture && [ "$(screen)" != "$first" ]; }
within 10 "the second frame" next_frame
ended && fail "ended after the first pause without a key"

sleep_until_ran 12000
send q
wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
length=$(run_length_ms)
[ "$length" -ge 20000 ] && [ "$length" -lt 30000 ] || fail "ran ${length} ms, expected two pauses"
expect_terminal_restored
expect_eq "$(key_after)" q "key read by the shell after cube"
