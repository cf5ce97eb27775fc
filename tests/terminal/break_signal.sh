#!/usr/bin/env bash
# SIGINT from outside is a Ctrl-Break, which also counts as a key: the pause runs on, the loop
# ends at the next poll, the main screen comes back, then "^C" is written at its cursor, and the
# exit status is 255. The KEYs, typed during the pause, are dropped: none reaches the shell.
# With "closed", cube starts with standard input and output closed, which its terminal does not
# depend on.
# Usage: break_signal.sh CUBE [closed] [KEY...]
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

cube=$1 output=
shift
[ "${1:-}" != closed ] || { output=closed && shift; }
start_terminal "$cube" 80 24 "$output"
run_cube
within 10 "the picture" shows_picture
sleep_until_ran 1000
kill -INT "$(cube_pid)"
if [ $# -gt 0 ]; then
  sleep_until_ran 2000
  send "$@"
fi
wait_for_end 20
expect_eq "$(exit_status)" 255 "exit status"
expect_one_pause
expect_terminal_restored "$SCREEN_BEFORE"$'\n^C' "0,$((${CURSOR_BEFORE#*,} + 1))"
expect_eq "$(key_after)" "''" "key read by the shell after cube"
