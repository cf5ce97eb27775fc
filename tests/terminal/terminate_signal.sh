#!/usr/bin/env bash
# SIGTERM ends cube at once with the usual status (143 in the shell) and leaves the terminal as
# it was: modes, main screen, cursor. The shell then reports "Terminated" on the main screen.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

start_terminal "$1"
run_cube
within 2 "the picture" shows_picture
sleep_until_ran 1000
kill -TERM "$(cube_pid)"
wait_for_end 2
expect_eq "$(exit_status)" 143 "exit status"
expect_terminal_restored "$SCREEN_BEFORE"$'\nTerminated' "0,$((${CURSOR_BEFORE#*,} + 1))"
