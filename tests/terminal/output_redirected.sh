#!/usr/bin/env bash
# With standard output redirected to a file the picture still shows in the terminal, and
# nothing is written into the file.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

output="$STATE/output"
start_terminal "$1" 80 24 "$output"
run_cube
within 10 "the picture" shows_picture
send q
wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
expect_terminal_restored
[ -e "$output" ] && [ ! -s "$output" ] || fail "standard output got: $(cat "$output")"
