#!/usr/bin/env bash
# A Wayland compositor without a seat (weston's headless backend) cannot host an interactive
# window: cube passes it over without a word and shows its picture in the terminal, and a key
# ends the run with 0.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

runtime="$STATE/runtime"
mkdir -m 700 "$runtime"
XDG_RUNTIME_DIR=$runtime weston --backend=headless-backend.so --socket=cube --idle-time=0 \
  --no-config >"$STATE/weston.log" 2>&1 &
weston=$!
trap 'stop_child "$weston"; tmux -S "$SOCKET" kill-server 2>/dev/null || true; rm -rf "$STATE"' EXIT
await_weston "$runtime"

start_terminal "$(on_weston "$1" "$runtime")"
run_cube
within 10 "the picture" shows_picture
send q
wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
expect_one_pause
expect_terminal_restored
expect_eq "$(key_after)" q "key read by the shell after cube"
