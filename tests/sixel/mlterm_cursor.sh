#!/usr/bin/env bash
# cube in mlterm, which shows its cursor again after every sixel image, on a private X server:
# the window shows the picture (#55FF55 lines) and not one pixel of the cursor, whose colour
# is set apart from the palette's (#FF00FF); no answer of mlterm's ends the run, a key does.
# Usage: mlterm_cursor.sh CUBE
set -euo pipefail
source "$(dirname "$0")/../support/x_session.sh"

cube=$1
command -v mlterm >/dev/null || {
  echo "Skipped: mlterm is not installed, so cube is not tried in it (Debian 13 has no mlterm)"
  exit 77
}
write_shell "$cube" ""

start_x_server
HOME="$STATE" mlterm -g 100x40 -w 14 --sb=false -b '#333333' -0 '#FF00FF' -e bash "$STATE/shell.sh" \
  2>"$STATE/mlterm.log" &
PIDS+=($!)
within 20 "mlterm's shell" test -e "$STATE/ready"
find_window "${PIDS[1]}" mlterm
touch "$STATE/go"

colours() { import -window "$WINDOW" -depth 8 -format %c histogram:info:- 2>/dev/null; }
shows_image() { colours | grep -qiE '#5[45]FF5[45]'; } # sixel colours are in percent
within 10 "the picture" shows_image
for _ in $(seq 10); do # a cursor shown after the image appears at once
  ! colours | grep -qi '#FF00FF' || fail "the cursor drawn on the picture"
  sleep 0.1
done

# mlterm's answers (its refusal of the largest image among them) are no key: the run goes on
# past the first pause's end.
ran_past_pause() { [ $(($(now_ns) - $(cat "$STATE/start"))) -gt 10500000000 ]; }
within 20 "the first pause's end" ran_past_pause
[ ! -e "$STATE/status" ] || fail "ended without a key, with status $(cat "$STATE/status")"

xdotool windowfocus --sync "$WINDOW" key x
within 25 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
