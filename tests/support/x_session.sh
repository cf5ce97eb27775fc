# shellcheck shell=bash
# Plumbing of the tests in a real terminal on a private X server: a state directory and the
# processes started, both gone with the test; the server; the terminal's window and its
# screenshots.
# Usage: source x_session.sh; write_shell CUBE; start_x_server; TERMINAL & PIDS+=($!);
#        find_window PID NAME; shot NAME, steady_shot NAME   (NAME.ppm in $STATE)
set -euo pipefail

STATE=$(mktemp -d)
PIDS=()
AT_EXIT=() # commands of the test's own for its end, run first: what outlives its processes
trap 'for command in "${AT_EXIT[@]}"; do eval "$command" || true; done
  for pid in "${PIDS[@]}"; do stop_child "$pid"; done; rm -rf "$STATE"' EXIT

source "$(dirname "${BASH_SOURCE[0]}")/waiting.sh"

# Starts the X server on a display it picks itself, of X_SCREEN pixels (1280x1024 when unset),
# and makes that display DISPLAY.
start_x_server() {
  Xvfb -displayfd 5 -screen 0 "${X_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 5>"$STATE/display" 2>/dev/null &
  PIDS+=($!)
  within 30 "the X server" test -s "$STATE/display"
  export DISPLAY=":$(cat "$STATE/display")"
}

# Finds the window of process PID, the terminal NAME, as WINDOW.
find_window() {
  WINDOW=$(xdotool search --sync --pid "$1" | head -1)
  [ -n "$WINDOW" ] || fail "no $2 window"
}

shot() { import -window "$WINDOW" -depth 8 "ppm:$STATE/$1.ppm"; }

# Takes screenshots NAME (with SHOOT NAME, by default shot) until two in a row are the same and
# show more than one colour: the terminal has drawn what it shows.
steady_shot() {
  local shoot=${2:-shot}
  drawn() {
    mv -f "$STATE/$1.ppm" "$STATE/$1.last.ppm" 2>/dev/null || true
    "$shoot" "$1" && cmp -s "$STATE/$1.ppm" "$STATE/$1.last.ppm" &&
      [ "$(identify -format %k "$STATE/$1.ppm")" -gt 1 ]
  }
  rm -f "$STATE/$1.ppm"
  within 30 "the terminal drawn ($1)" drawn "$1"
}

# Takes the screenshot NAME; true when it is the same as the screenshot EARLIER.
shot_same_as() { shot "$1" && cmp -s "$STATE/$1.ppm" "$STATE/$2.ppm"; } # NAME EARLIER

# Writes $STATE/shell.sh, a shell script for the terminal that runs CUBE once on it (no DISPLAY,
# so no window of its own) when $STATE/go appears, with nothing more on the screen than the
# shell lines BEFORE (by default "echo 'before cube'") and AFTER (by default none) around it.
# It touches $STATE/ready when it is up, and records cube's exit status and when it started and
# ended ($STATE/status, start, end).
write_shell() {
  cat >"$STATE/shell.sh" <<SHELL
unset DISPLAY
${2-echo 'before cube'}
touch "$STATE/ready"
until [ -e "$STATE/go" ]; do sleep 0.02; done
date +%s%N >"$STATE/start"
"$1" >/dev/null
echo \$? >"$STATE/status.new"
date +%s%N >"$STATE/end"
mv "$STATE/status.new" "$STATE/status"
${3-}
exec sleep 600
SHELL
}
