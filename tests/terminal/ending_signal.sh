#!/usr/bin/env bash
# A signal that ends a process (SIGTERM, SIGHUP, SIGUSR1, a crash signal...) ends cube at once
# with that signal's usual status in the shell, and leaves the terminal as it was: modes, main
# screen, cursor. The shell then reports the signal below, in words that contain REPORT.
# Usage: ending_signal.sh CUBE SIGNAL STATUS REPORT
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

run_cube_showing_picture "$1"
sleep_until_ran 1000
expect_ended_by_signal "$2" "$3" "$4"
