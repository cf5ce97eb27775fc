#!/usr/bin/env bash
# kill -STOP, which cube cannot catch, then kill -CONT: cube runs on in the background, gives
# the terminal back to the shell, draws nothing, not even the frame after its pause, and takes
# no key from it: a line typed for the shell meanwhile stays the shell's. SIGTERM then ends it
# at once with the signal's status. With "break", a SIGINT in the background is the
# break it is in the foreground: the pause runs to its end, "^C" is written, and the exit status
# is 255. With "foreground", the job is then given the terminal without a continue signal, as
# a shell need not send one: cube takes the terminal again and shows the picture within its
# pause, and a key ends the run when the pause ends; with FAILING_POLL, the library in which
# every poll fails, too, where the pause is a sleep.
# Usage: stop_continue_background.sh CUBE [break|foreground [FAILING_POLL]]
set -euo pipefail
source "$(dirname "$0")/job_shell.sh"

settings=
[ -z "${3:-}" ] || settings="LD_PRELOAD=$3 FAILING_POLL_MARK=$STATE/polled"
start_job_shell "$1" "" "$settings"
within 10 "the picture" shows_picture
sleep_until_ran 1000
kill -STOP "$(cube_pid)"
within 5 "cube stopped" is_stopped
kill -CONT "$(cube_pid)"
within 5 "the terminal given back" given_back

if [ "${2:-}" = foreground ]; then
  # perl, in the foreground, makes cube's job the foreground and waits for its end, which the
  # shell records.
  send "perl -MPOSIX -e 'tcsetpgrp(0, \$ARGV[0]) or die; select(undef, undef, undef, 0.05) \
while kill 0, \$ARGV[0]' $(cube_pid); wait %1; s=\$?; date +%s%N >end; echo \$s >status" Enter
  within 5 "the terminal taken again without a continue" picture_alone
  ran=$(ran_ms)
  [ "$ran" -lt 10000 ] || fail "the terminal taken again only after the pause, at $ran ms"
  send q
  wait_for_end 20
  expect_eq "$(exit_status)" 0 "exit status"
  expect_one_pause
  within 5 "the terminal given back at the end" given_back
  [ -z "${3:-}" ] || [ -e "$STATE/polled" ] || fail "the failing poll was not in effect"
  exit 0
fi

# The shell learns that the job runs again and waits for its end; the next line waits for it.
send 'bg >/dev/null; wait %1; s=$?; date +%s%N >end; echo $s >status' Enter
send 'echo typed meanwhile' Enter
sleep 0.3
left=$(screen)

if [ "${2:-}" = break ]; then
  kill -INT "$(cube_pid)"
  wait_for_end 20
  expect_eq "$(exit_status)" 255 "exit status"
  expect_one_pause
  shows '^C' || fail "no ^C on the terminal: $(screen)"
else
  sleep_until_ran 11000 # past the first pause, when the next frame is due
  running || fail "cube ended in the background"
  ! shows_picture || fail "drew in the background: $(screen)"
  expect_eq "$(screen)" "$left" "the screen in the background"
  given_back || fail "took the terminal in the background"
  kill -TERM "$(cube_pid)"
  wait_for_end 5
  expect_eq "$(exit_status)" 143 "exit status"
fi
ran_typed_line() { [ "$(screen | grep -v echo | grep -c 'typed meanwhile$')" = 1 ]; }
within 5 "the typed line run by the shell" ran_typed_line
given_back || fail "the terminal after the end"
