#!/usr/bin/env bash
# A control key typed in the terminal (Ctrl-C, Ctrl-S) is an ordinary keystroke: it ends the loop
# at the next poll with exit status 0, no "^C" is written, and the keystroke waits for the shell.
# Usage: control_key.sh CUBE KEY BYTE (KEY as tmux send-keys names it, BYTE as printf %q prints it)
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

run_cube_showing_picture "$1"
sleep_until_ran 1000
send "$2"
wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
expect_one_pause
expect_terminal_restored
expect_eq "$(key_after)" "$3" "key read by the shell after cube"
