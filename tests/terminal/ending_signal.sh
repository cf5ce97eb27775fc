#!/usr/bin/env bash
# A signal that ends a process (SIGTERM, SIGHUP, SIGUSR1, a crash signal...) ends cube at once
# with that signal's usual status in the shell, and leaves the terminal as it was: modes, main
# screen, cursor. The shell then reports the signal below, in words that contain REPORT.
# Usage: ending_signal.sh CUBE SIGNAL STATUS REPORT
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

run_cube_showing_picture "$1"
sleep_until_ran 1000
kill "-$2" "$(cube_pid)"
wait_for_end 5
expect_eq "$(exit_status)" "$3" "exit status"
lines_before=$(wc -l <<<"$SCREEN_BEFORE")
back_with_report() {
  [ "$(pane '#{alternate_on}')" = 0 ] && [ "$(wc -l <<<"$(screen)")" -gt "$lines_before" ]
}
within 5 "the main screen with the shell's report" back_with_report
after=$(screen)
[[ "$after" == "$SCREEN_BEFORE"$'\n'* ]] ||
  fail "main screen: got '$after', expected '$SCREEN_BEFORE' above"
report=${after#"$SCREEN_BEFORE"$'\n'}
[[ "$report" == *"$4"* ]] || fail "the shell's report: got '$report', expected '$4'"
expect_terminal_restored "$after" "0,$((${CURSOR_BEFORE#*,} + $(wc -l <<<"$report")))"
