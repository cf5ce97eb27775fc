#!/usr/bin/env bash
# The shell in a test terminal: runs cube once, as a user at a prompt would, and records in
# STATE what the test checks from outside: the terminal's modes before and after the run, its
# start and end in nanoseconds, cube's process id, the key the shell reads after it and, last,
# the exit status. After the marker line it writes nothing to the screen.
# Usage: pane_shell.sh STATE CUBE [OUTPUT]   (OUTPUT: where cube's standard output goes;
#        "closed": cube starts with standard input and output closed)
set -euo pipefail

state=$1 cube=$2 output=${3:-/dev/stdout}
unset DISPLAY WAYLAND_DISPLAY
ulimit -c 0 # a crash signal leaves no core file behind

echo 'before cube'
stty -g >"$state/modes.before"
for ((wait = 0; wait < 3000; wait++)); do # up to a minute
  [ -e "$state/go" ] && break
  sleep 0.02
done
[ -e "$state/go" ] || exit 1

date +%s%N >"$state/start"
status=0
if [ "$output" = closed ]; then
  bash -c 'echo $$ >"$0"; exec "$1" <&- >&-' "$state/pid" "$cube" || status=$?
else
  bash -c 'echo $$ >"$0"; exec "$1"' "$state/pid" "$cube" >"$output" || status=$?
fi
date +%s%N >"$state/end"
stty -g >"$state/modes.after"

key=
IFS= read -r -s -n1 -t1 key || true
printf '%q\n' "$key" >"$state/key"
echo "$status" >"$state/status"
exec sleep 600
