# shellcheck shell=bash
# A test terminal whose shell has job control, as a user's has: an interactive dash, which, unlike
# bash, leaves the terminal's modes as a stopped job left them, so that only cube can give them
# back. cube runs from its prompt as a job of its own; the test types what waits for its end.
# Usage: source job_shell.sh; start_job_shell CUBE [DISPLAY [SETTINGS]]; ...
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/terminal_session.sh"

modes() { stty -g -F "$(pane '#{pane_tty}')"; }

# Opens an 80 x 24 terminal in a UTF-8 locale with the shell at its prompt, records its screen
# and modes, and starts cube there, on the X display DISPLAY if given (else with no display
# server), with the environment's NAME=VALUE SETTINGS.
start_job_shell() {
  local cube=$1 display=${2:-} settings=${3:-}
  cat >"$STATE/cube" <<LAUNCH
#!/bin/sh
date +%s%N >"$STATE/start"
echo \$\$ >"$STATE/pid"
exec env ${display:+DISPLAY=$display} $settings "$cube"
LAUNCH
  chmod +x "$STATE/cube"
  env -u DISPLAY -u WAYLAND_DISPLAY -u COLORTERM LC_ALL=C.UTF-8 tmux -S "$SOCKET" -f /dev/null \
    new-session -d -x 80 -y 24 \
    -c "$STATE" "env PS1='$ ' dash -i"
  within 10 "the shell's prompt" shows '$'
  SCREEN_BEFORE=$(screen)
  MODES_BEFORE=$(modes)
  send ./cube Enter
  within 10 "cube's start" test -s "$STATE/pid"
}

is_stopped() { [[ "$(ps -o stat= -p "$(cube_pid)")" == T* ]]; }
# Typed at the prompt: brings cube to the foreground and, once it ended, records its status.
FG_AND_STATUS='fg; s=$?; date +%s%N >end; echo $s >status'

running() { kill -0 "$(cube_pid)" 2>/dev/null; }

# The terminal is the shell's: the main screen with the cursor shown and the modes as before.
given_back() {
  [ "$(pane '#{alternate_on},#{cursor_flag}')" = 0,1 ] && [ "$(modes)" = "$MODES_BEFORE" ]
}

# The picture fills the alternate screen, the cursor hidden, with nothing but braille on it.
picture_alone() {
  [ "$(pane '#{alternate_on},#{cursor_flag}')" = 1,0 ] && shows_picture &&
    [ -z "$(screen | LC_ALL=C sed 's/\xe2[\xa0-\xa3][\x80-\xbf]//g' | tr -d ' \n')" ]
}
