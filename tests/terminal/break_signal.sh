#!/usr/bin/env bash
# SIGINT from outside is a Ctrl-Break, which also counts as a key: the pause runs on, the loop
# ends at the next poll, the main screen comes back, then "^C" is written at its cursor, and the
# exit status is 255. The KEYs, typed during the pause, are dropped: none reaches the shell.
# Usage: break_signal.sh CUBE [KEY...]
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

run_cube_showing_picture "$1"
sleep_until_ran 1000
kill -INT "$(cube_pid)"
if [ $# -gt 1 ]; then
  sleep_until_ran 2000
  send "${@:2}"
fi
wait_for_end 12
expect_eq "$(exit_status)" 255 "exit status"
expect_one_pause
expect_terminal_restored "$SCREEN_BEFORE"$'\n^C' "0,$((${CURSOR_BEFORE#*,} + 1))"
expect_eq "$(key_after)" "''" "key read by the shell after cube"
