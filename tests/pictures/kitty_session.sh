# Plumbing of the kitty tests: a private X server, one kitty on it (with Mesa's software
# renderer) running a script, and screenshots of its window. kitty's own colours are set apart
# from the palette's, so that only exact RGB shows #000000 and #55FF55: its background #333333,
# its black #222222 and its light green #23FD00.
# Usage: source kitty_session.sh; start_kitty WIDTH HEIGHT SCRIPT; shot NAME   (NAME.ppm in $STATE)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"

BACKGROUND='#333333'

# Starts the X server and a kitty window of WIDTH x HEIGHT pixels running SCRIPT, which touches
# $STATE/ready when it is up. Further arguments are options for kitty, after those above.
start_kitty() {
  start_x_server
  LIBGL_ALWAYS_SOFTWARE=1 XDG_CONFIG_HOME="$STATE" XDG_CACHE_HOME="$STATE" kitty --config NONE \
    -o initial_window_width="$1" -o initial_window_height="$2" -o remember_window_size=no \
    -o background="$BACKGROUND" -o color0='#222222' -o color10='#23FD00' \
    -o cursor_blink_interval=0 -o update_check_interval=0 "${@:4}" bash "$3" 2>"$STATE/kitty.log" &
  PIDS+=($!)
  within 30 "kitty's shell" test -e "$STATE/ready"
  find_window "${PIDS[1]}" kitty
}
