# shellcheck shell=bash
# Plumbing of the end-to-end tests: a tmux server of the test's own with one terminal in it
# that runs pane_shell.sh, and the ways to look at that terminal and act on it.
# Usage: source terminal_session.sh; start_terminal CUBE [COLUMNS ROWS [OUTPUT]]; run_cube; ...
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
STATE=$(mktemp -d)
SOCKET="$STATE/tmux" # the test's own server, gone with STATE
# Ending the server hangs the terminal up, which ends the shell and cube in it.
trap 'tmux -S "$SOCKET" kill-server 2>/dev/null || true; rm -rf "$STATE"' EXIT
trap 'exit 1' INT TERM HUP

source "$HERE/../support/waiting.sh"

in_tmux() { tmux -S "$SOCKET" "$@"; }
screen() { in_tmux capture-pane -p; }
pane() { in_tmux display-message -p "$1"; }
send() { in_tmux send-keys "$@"; }
shows() { screen | grep -qF -- "$1"; }
shows_picture() { screen | LC_ALL=C grep -q $'\xe2[\xa0-\xa3]'; } # U+2800..U+28FF in UTF-8

expect_eq() { [ "$1" = "$2" ] || fail "$3: got '$1', expected '$2'"; }

# Opens the terminal, COLUMNS x ROWS, and waits for its shell; records the main screen before.
start_terminal() {
  local cube=$1 columns=${2:-80} rows=${3:-24} output=${4:-}
  env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM LC_ALL=C.UTF-8 tmux -S "$SOCKET" -f /dev/null new-session -d \
    -x "$columns" -y "$rows" bash "$HERE/pane_shell.sh" "$STATE" "$cube" ${output:+"$output"}
  within 10 "the shell's first line" shows 'before cube'
  within 10 "the shell's modes" test -s "$STATE/modes.before"
  SCREEN_BEFORE=$(screen)
  CURSOR_BEFORE=$(pane '#{cursor_x},#{cursor_y}')
  TITLE_BEFORE=$(pane '#{pane_title}')
}

# Writes a launcher that runs CUBE on the Wayland compositor whose socket "cube" is in RUNTIME,
# and prints its path.
on_weston() {
  cat >"$STATE/cube-on-weston" <<LAUNCH
#!/bin/sh
export XDG_RUNTIME_DIR="$2" WAYLAND_DISPLAY=cube
exec "$1"
LAUNCH
  chmod +x "$STATE/cube-on-weston"
  echo "$STATE/cube-on-weston"
}

# Waits until the Wayland compositor whose socket "cube" is in RUNTIME answers a client: it makes
# the socket before it serves it, and on a loaded machine a client that comes in between can
# wait longer than cube gives a compositor to answer.
await_weston() {
  within 10 "weston's socket" test -S "$1/cube"
  within 30 "weston's answer" env XDG_RUNTIME_DIR="$1" WAYLAND_DISPLAY=cube \
    timeout 5 wayland-info >/dev/null 2>&1
}

# Lets the shell start cube and waits until it runs.
run_cube() {
  touch "$STATE/go"
  within 10 "cube's start" test -s "$STATE/pid"
}

# Opens an 80 x 24 terminal, starts cube in it and waits for its picture.
run_cube_showing_picture() {
  start_terminal "$1"
  run_cube
  within 10 "the picture" shows_picture
}

cube_pid() { cat "$STATE/pid"; }
ran_ms() { echo $((($(now_ns) - $(cat "$STATE/start")) / 1000000)); }
run_length_ms() { echo $((($(cat "$STATE/end") - $(cat "$STATE/start")) / 1000000)); }
exit_status() { cat "$STATE/status"; }
# The processor time cube has used so far, user and system, in milliseconds.
cpu_ms() {
  local stat
  stat=$(cat "/proc/$(cube_pid)/stat" 2>/dev/null) || fail "cube is not running"
  read -ra stat <<<"${stat##*) }" # from the third field on: utime and stime are 14 and 15
  echo $(((stat[11] + stat[12]) * 1000 / $(getconf CLK_TCK)))
}
key_after() { cat "$STATE/key"; } # as printf %q writes it
ended() { test -s "$STATE/status"; }

# Sleeps until cube has been running for MS milliseconds.
sleep_until_ran() {
  local left=$(($1 - $(ran_ms)))
  [ "$left" -le 0 ] || sleep "$((left / 1000)).$(printf '%03d' $((left % 1000)))"
}

wait_for_end() { within "$1" "cube's end" ended; }

# The run took one pause: at least its ten seconds, and ended with it, not with a later one. How
# late a pause ends is the pause benchmark's to measure, not a test's on a loaded machine.
expect_one_pause() {
  local length
  length=$(run_length_ms)
  [ "$length" -ge 10000 ] && [ "$length" -lt 20000 ] ||
    fail "ran ${length} ms, expected one pause of 10000 ms"
}

main_screen_back() { [ "$(pane '#{alternate_on}')" = 0 ] && [ "$(screen)" = "$1" ]; }

# The terminal is as it was before cube ran: its modes, the main screen with SCREEN (by default
# as it was), the cursor where it was, and visible, and the pane's title.
expect_terminal_restored() {
  local screen_expected=${1:-$SCREEN_BEFORE} cursor_expected=${2:-$CURSOR_BEFORE}
  expect_eq "$(cat "$STATE/modes.after")" "$(cat "$STATE/modes.before")" "terminal modes"
  # tmux may still be reading cube's last output
  (within 10 "the main screen back" main_screen_back "$screen_expected" 2>/dev/null) || true
  expect_eq "$(pane '#{alternate_on}')" 0 "alternate screen on"
  expect_eq "$(screen)" "$screen_expected" "main screen"
  expect_eq "$(pane '#{cursor_x},#{cursor_y}')" "$cursor_expected" "cursor position"
  expect_eq "$(pane '#{cursor_flag}')" 1 "cursor visible"
  expect_eq "$(pane '#{pane_title}')" "$TITLE_BEFORE" "pane title"
}

# Ends cube with SIGNAL and checks that it ended at once with STATUS, leaving the terminal as it
# was, with the shell's report of the signal below, in words that contain REPORT.
expect_ended_by_signal() {
  local signal=$1 status=$2 report_expected=$3 lines_before after report
  kill "-$signal" "$(cube_pid)"
  wait_for_end 5
  expect_eq "$(exit_status)" "$status" "exit status"
  lines_before=$(wc -l <<<"$SCREEN_BEFORE")
  back_with_report() {
    [ "$(pane '#{alternate_on}')" = 0 ] && [ "$(wc -l <<<"$(screen)")" -gt "$lines_before" ]
  }
  within 5 "the main screen with the shell's report" back_with_report
  after=$(screen)
  [[ "$after" == "$SCREEN_BEFORE"$'\n'* ]] ||
    fail "main screen: got '$after', expected '$SCREEN_BEFORE' above"
  report=${after#"$SCREEN_BEFORE"$'\n'}
  # The report names the script by its path, so it may wrap at the pane's width anywhere.
  [[ "${report//$'\n'/}" == *"$report_expected"* ]] ||
    fail "the shell's report: got '$report', expected '$report_expected'"
  expect_terminal_restored "$after" "0,$((${CURSOR_BEFORE#*,} + $(wc -l <<<"$report")))"
}
