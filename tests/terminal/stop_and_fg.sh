#!/usr/bin/env bash
# kill -TSTP gives the terminal back as the exit does (main screen, cursor, modes) and stops
# cube; fg takes it again and repaints the whole picture over what the shell wrote. The pause
# goes on meanwhile: a key typed after fg ends the run when the first pause ends, with 0.
# With a DISPLAY the picture is in a window, and the same goes for the terminal's modes. With
# STOPS, cube is stopped and brought back that many times, every time alike. With FAILING_POLL,
# the library in which every poll fails, the pause is a sleep, which the stops still wake.
# Usage: stop_and_fg.sh CUBE [window|terminal [STOPS [FAILING_POLL]]]
set -euo pipefail
source "$(dirname "$0")/job_shell.sh"

display= stops=${3:-1}
if [ "${2:-}" = window ]; then
  exec 3< <(exec Xvfb -displayfd 1 -nolisten tcp -noreset 2>/dev/null)
  xvfb=$!
  trap 'stop_child "$xvfb"; tmux -S "$SOCKET" kill-server 2>/dev/null || true; rm -rf "$STATE"' EXIT
  read -r -t 10 number <&3 || fail "Xvfb did not start"
  display=:$number
fi
settings=
[ -z "${4:-}" ] || settings="LD_PRELOAD=$4 FAILING_POLL_MARK=$STATE/polled"
start_job_shell "$1" "$display" "$settings"
if [ -n "$display" ]; then
  raw() { [[ "$(stty -a -F "$(pane '#{pane_tty}')")" == *-icanon* ]]; }
  within 10 "the terminal's raw modes" raw
  taken_again() { raw; }
else
  within 10 "the picture" shows_picture
  taken_again() { picture_alone; }
fi

reported_stops() { screen | grep -c Stopped || true; }
for ((stop = 1; stop <= stops; stop++)); do
  sleep_until_ran $((stop * 1000))
  kill -TSTP "$(cube_pid)"
  within 5 "cube stopped (stop $stop)" is_stopped
  within 5 "the terminal given back (stop $stop)" given_back
  [ -n "$display" ] || ! shows_picture || fail "the picture stayed on the main screen (stop $stop)"
  expect_eq "$(reported_stops)" "$stop" "stops the shell reported"

  # The last fg waits for cube's end.
  if [ "$stop" -lt "$stops" ]; then send fg Enter; else send "$FG_AND_STATUS" Enter; fi
  within 5 "the terminal taken again (stop $stop)" taken_again
  sleep 0.3
  taken_again || fail "after fg (stop $stop): $(screen)"
done
send q
sleep 0.5
taken_again || fail "the typed key showed: $(screen)"

wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
expect_one_pause
within 5 "the terminal given back at the end" given_back
[ -z "${4:-}" ] || [ -e "$STATE/polled" ] || fail "the failing poll was not in effect"
