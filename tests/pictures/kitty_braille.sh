#!/usr/bin/env bash
# cube in kitty, whose text area is too small for the screen: braille in direct colour, so the
# window shows lines of #55FF55 on #000000 and none of kitty's own colours.
# Usage: kitty_braille.sh CUBE SCREEN_CHECK
set -euo pipefail
source "$(dirname "$0")/kitty_session.sh"

cube=$1 screen_check=$2
write_shell "$cube"
start_kitty 500 400 "$STATE/shell.sh"
touch "$STATE/go"
shows_lines() {
  shot during
  "$screen_check" "$STATE/during.ppm" "$BACKGROUND" 2>"$STATE/check"
}
(within 30 "lines of #55FF55 on #000000" shows_lines) ||
  fail "not lines of #55FF55 on #000000: $(cat "$STATE/check")"
