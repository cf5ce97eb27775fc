#!/usr/bin/env bash
# A key pressed early in the first pause: the picture shows at once, the key is noticed only
# when the pause ends, cube exits 0, the terminal is as it was and the key waits for the shell.
# The pause sleeps, also with the key waiting: it takes the processor for a small part of its
# time only, however busy the machine.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

start_terminal "$1"
run_cube
within 10 "the picture" shows_picture
expect_eq "$(pane '#{alternate_on},#{cursor_flag}')" 1,0 "alternate screen, cursor during the run"

sleep_until_ran 1000
send q
cpu_before=$(cpu_ms) ran_before=$(ran_ms)
sleep_until_ran 9000
cpu=$(($(cpu_ms) - cpu_before)) span=$(($(ran_ms) - ran_before))
[ $((cpu * 4)) -lt "$span" ] || fail "the pause used ${cpu} ms of processor time in ${span} ms"
ended || shows_picture || fail "the picture went away during the pause"

wait_for_end 15
expect_eq "$(exit_status)" 0 "exit status"
expect_one_pause
expect_terminal_restored
expect_eq "$(key_after)" q "key read by the shell after cube"
