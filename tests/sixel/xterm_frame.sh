#!/usr/bin/env bash
# cube in xterm started as a VT340, on a private X server: the window shows frame 1 pixel for
# pixel at the image's origin, a key ends the run after its pause with exit status 0, and the
# main screen comes back exactly as it was.
# Usage: xterm_frame.sh CUBE FRAME_PICTURE PICTURE_MATCH
set -euo pipefail

cube=$1 frame_picture=$2 picture_match=$3
STATE=$(mktemp -d)
pids=()
trap 'for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done; rm -rf "$STATE"' EXIT

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

now_ns() { date +%s%N; }

within() {
  local seconds=$1 what=$2
  shift 2
  local deadline=$(($(now_ns) + seconds * 1000000000))
  until "$@"; do
    [ "$(now_ns)" -lt "$deadline" ] || fail "not within ${seconds} s: $what"
    sleep 0.1
  done
}

# Xvfb picks a free display itself and writes its number once it is ready.
Xvfb -displayfd 5 -screen 0 1280x1024x24 -nolisten tcp 5>"$STATE/display" 2>/dev/null &
pids+=($!)
within 10 "the X server" test -s "$STATE/display"
export DISPLAY=":$(cat "$STATE/display")"

# The shell in xterm runs cube once on the terminal (no DISPLAY, so no window of its own) and
# records its exit status in a file, writing nothing more on the screen.
cat >"$STATE/shell.sh" <<SHELL
unset DISPLAY
echo 'before cube'
touch "$STATE/ready"
until [ -e "$STATE/go" ]; do sleep 0.02; done
date +%s%N >"$STATE/start"
"$cube" >/dev/null
echo \$? >"$STATE/status.new"
date +%s%N >"$STATE/end"
mv "$STATE/status.new" "$STATE/status"
exec sleep 600
SHELL

# 120 x 40 cells of the 6 x 13 font hold the 640 x 480 image; the border is 2 pixels wide.
xterm -ti vt340 -b 2 -geometry 120x40 -e bash "$STATE/shell.sh" &
pids+=($!)
within 10 "xterm's shell" test -e "$STATE/ready"
window=$(xdotool search --sync --pid "${pids[1]}" | head -1)
[ -n "$window" ] || fail "no xterm window"
sleep 0.5
shot() { import -window "$window" -depth 8 "ppm:$STATE/$1.ppm"; }
shot before

"$frame_picture" 1 >"$STATE/frame1.ppm"
touch "$STATE/go"
shows_frame() {
  shot during
  "$picture_match" "$STATE/during.ppm" "$STATE/frame1.ppm" 2 2 2>"$STATE/match"
}
for _ in $(seq 50); do shows_frame && break || sleep 0.1; done
shows_frame || fail "frame 1 is not at the image's origin: $(cat "$STATE/match")"

xdotool windowfocus --sync "$window" key x
within 15 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
length=$((($(cat "$STATE/end") - $(cat "$STATE/start")) / 1000000))
[ "$length" -ge 10000 ] && [ "$length" -lt 11500 ] || fail "ran ${length} ms, expected one pause"

sleep 0.5
shot after
cmp -s "$STATE/before.ppm" "$STATE/after.ppm" || fail "the main screen is not as it was"
