# Plumbing of the xterm tests: a private X server, one xterm started as a VT340 on it running a
# script, and screenshots of its window.
# Usage: source xterm_session.sh; start_xterm SCRIPT; shot NAME   (NAME.ppm in $STATE)
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/../support/x_session.sh"

# Starts the X server and xterm running SCRIPT (which touches $STATE/ready when it is up);
# the image's origin is then at pixel (2, 2) of WINDOW, inside the 2-pixel border. 120 x 40
# cells of xterm's 6 x 13 font hold the 640 x 480 image.
start_xterm() {
  start_x_server
  xterm -ti vt340 -b 2 -geometry 120x40 -e bash "$1" &
  PIDS+=($!)
  within 30 "xterm's shell" test -e "$STATE/ready"
  find_window "${PIDS[1]}" xterm
}

# Unmaps and maps the window again, so that xterm redraws it from what it keeps.
redraw() {
  xdotool windowunmap --sync "$WINDOW"
  xdotool windowmap --sync "$WINDOW"
}
