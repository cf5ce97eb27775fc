#!/usr/bin/env bash
# A key already waiting when cube starts: the first frame is drawn and stays for its whole
# pause, then cube exits 0 and the key is still waiting for the shell.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

start_terminal "$1"
send k
echoed="$SCREEN_BEFORE"$'\nk'
within 10 "the key's echo" main_screen_back "$echoed"
run_cube
within 10 "the picture" shows_picture
wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
expect_one_pause
expect_terminal_restored "$echoed" "1,${CURSOR_BEFORE#*,}"
expect_eq "$(key_after)" k "key read by the shell after cube"
