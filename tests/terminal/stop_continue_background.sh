#!/usr/bin/env bash
# kill -STOP, which cube cannot catch, then kill -CONT: cube runs on in the background, gives
# the terminal back to the shell and draws nothing, not even the frame after its pause; SIGTERM
# then ends it at once with the signal's status.
set -euo pipefail
source "$(dirname "$0")/job_shell.sh"

start_job_shell "$1"
within 10 "the picture" shows_picture
sleep_until_ran 1000
kill -STOP "$(cube_pid)"
within 5 "cube stopped" is_stopped
kill -CONT "$(cube_pid)"
within 5 "the terminal given back" given_back
left=$(screen)

sleep_until_ran 11000 # past the first pause, when the next frame is due
running || fail "cube ended in the background"
! shows_picture || fail "drew in the background: $(screen)"
expect_eq "$(screen)" "$left" "the screen in the background"
given_back || fail "took the terminal in the background"

# The shell learns that the job runs again, and waits for its end.
send 'bg >/dev/null; wait %1; echo $? >status' Enter
sleep 0.3
kill -TERM "$(cube_pid)"
wait_for_end 5
expect_eq "$(exit_status)" 143 "exit status"
given_back || fail "the terminal after the end"
