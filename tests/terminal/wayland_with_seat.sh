#!/usr/bin/env bash
# A Wayland compositor with a seat (weston on its X11 backend, on a private X server) hosts the
# window: cube, without an X display of its own, opens it there and leaves the terminal alone,
# with the window module and the Wayland client library mapped; an ending signal then ends the
# run with the terminal as it was.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

runtime="$STATE/runtime"
mkdir -m 700 "$runtime"
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp -noreset 5>"$STATE/display" 2>/dev/null &
xvfb=$!
trap 'stop_child "$weston"; stop_child "$xvfb"; tmux -S "$SOCKET" kill-server 2>/dev/null || true
  rm -rf "$STATE"' EXIT
weston=''
within 30 "the X server" test -s "$STATE/display"
DISPLAY=":$(cat "$STATE/display")" XDG_RUNTIME_DIR=$runtime weston --backend=x11-backend.so \
  --socket=cube --idle-time=0 --no-config >"$STATE/weston.log" 2>&1 &
weston=$!
await_weston "$runtime"

start_terminal "$(on_weston "$1" "$runtime")"
run_cube
on_wayland() { grep -q 'cube-window.so' "/proc/$(cube_pid)/maps" &&
  grep -q 'libwayland-client' "/proc/$(cube_pid)/maps"; }
within 10 "the window module on Wayland" on_wayland
sleep_until_ran 2000
! shows_picture || fail "the picture in the terminal, not in the window"
[ "$(pane '#{alternate_on}')" = 0 ] || fail "the terminal's alternate screen taken"
expect_ended_by_signal TERM 143 Terminated
