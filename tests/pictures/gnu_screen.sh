#!/usr/bin/env bash
# cube in GNU screen with its defaults (no alternate screen, no background erase) inside kitty,
# which sets COLORTERM=truecolor for screen to pass on: the picture in the terminal's named
# colours, and of them the normal green, since screen's type has eight colours (kitty's black
# and green made #000000 and #55FF55 here, its light green, which would be wrong, #FF00FF),
# every cell black, and after the run the shell's next line at the top of a clear screen.
# Usage: gnu_screen.sh CUBE SCREEN_CHECK
set -euo pipefail
source "$(dirname "$0")/kitty_session.sh"

cube=$1 screen_check=$2
export SCREENDIR="$STATE/screens"
mkdir -m 700 "$SCREENDIR"
# screen's session outlives the terminal it was started in, with cube in it if the test fails.
AT_EXIT+=('screen -S cube-test -X quit >/dev/null 2>&1')
echo 'startup_message off' >"$STATE/screenrc"
write_shell "$cube" "echo 'before cube'" "echo 'after cube'"
cat >"$STATE/outer.sh" <<OUTER
[ "\$COLORTERM" = truecolor ] || echo "kitty sets no COLORTERM" >"$STATE/outer.log"
exec screen -S cube-test -c "$STATE/screenrc" bash "$STATE/shell.sh"
OUTER
start_kitty 640 480 "$STATE/outer.sh" -o color0='#000000' -o color2='#55FF55' -o color10='#FF00FF'
[ ! -e "$STATE/outer.log" ] || fail "$(cat "$STATE/outer.log")"
touch "$STATE/go"
shows_lines() {
  shot during
  "$screen_check" "$STATE/during.ppm" "$BACKGROUND" 2>"$STATE/check"
}
(within 30 "lines of #55FF55 on #000000" shows_lines) ||
  fail "not lines of #55FF55 on #000000: $(cat "$STATE/check")"

xdotool windowfocus --sync "$WINDOW" key x
within 30 "cube's end" test -e "$STATE/status"
[ "$(cat "$STATE/status")" = 0 ] || fail "exit status $(cat "$STATE/status"), expected 0"
# What screen shows once it has read all of cube's output.
given_back() {
  rm -f "$STATE/hardcopy"
  screen -S cube-test -X hardcopy "$STATE/hardcopy"
  within 5 "screen's hardcopy" test -s "$STATE/hardcopy"
  lines=$(grep -v '^ *$' "$STATE/hardcopy" | sed 's/ *$//' | paste -sd '|')
  [ "$lines" = 'after cube' ] || [ "$lines" = 'before cube|after cube' ]
}
(within 10 "the screen after the run" given_back 2>/dev/null) || true
given_back || fail "the screen after the run: $lines"
[ "$(head -1 "$STATE/hardcopy" | sed 's/ *$//')" != '' ] || fail "the shell's line not at the top"
