#!/usr/bin/env bash
# Makes the README's pictures again: screenshots of the built program on the displays it picks,
# each on a private X server (Xvfb) with nothing else on it, cropped to what a reader needs and
# kept as small PNG files.
# Usage: doc/pictures.sh [CUBE [FOLDER [PAGE]]]
#   (by default build/cube, doc/pictures, and the web page the tests build beside CUBE)
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CUBE=$(realpath "${1:-$HERE/../build/cube}")
FOLDER=$(mkdir -p "${2:-$HERE/pictures}" && realpath "${2:-$HERE/pictures}")
PAGE=$(realpath "${3:-$(dirname "$CUBE")/tests/web/page}")
STATE=$(mktemp -d)
PIDS=()
# Ends the processes of the picture being made, newest first; a tmux server, which leaves the
# terminal it was started in, goes by its socket.
stop_all() {
  local pid
  [ ! -e "$STATE/tmux" ] || tmux -S "$STATE/tmux" kill-server 2>/dev/null || true
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[i]}
    stop_child "$pid"
    wait "$pid" 2>/dev/null || true
  done
  PIDS=()
}
trap 'stop_all; rm -rf "$STATE"' EXIT
trap 'exit 1' INT TERM HUP

source "$HERE/../tests/support/waiting.sh"

# A private X server with one screen of SIZE (WIDTHxHEIGHT); DISPLAY names it. It is never
# reset: by default it resets as its last client leaves (the checks here come and go), and a
# client that connects meanwhile is turned away.
start_x() {
  rm -f "$STATE/display"
  Xvfb -displayfd 5 -screen 0 "$1x24" -nolisten tcp -noreset 5>"$STATE/display" 2>/dev/null &
  PIDS+=($!)
  within 30 "the X server" test -s "$STATE/display"
  export DISPLAY=":$(cat "$STATE/display")"
  within 30 "the X server's answer" xprop -root _XKB_RULES_NAMES >/dev/null
}

# WINDOW := the window of process PID named NAME, once it is mapped; then a window manager puts
# it in a frame. The manager comes second: it takes over the windows already mapped as it
# starts, while a window mapped during its start can be missed, so one that has been made but
# not yet mapped is not taken.
frame_window() {
  # xdotool's search fails when a window goes away while it looks, as the program's own may.
  found() {
    WINDOW=$(xdotool search --all --onlyvisible --pid "$1" --name "$2" 2>/dev/null | head -1) &&
      [ -n "$WINDOW" ]
  }
  within 30 "a window named $2" found "$1" "$2"
  openbox --sm-disable >/dev/null 2>&1 &
  PIDS+=($!)
  within 30 "the frame of $2" sh -c "xprop -id $WINDOW _NET_FRAME_EXTENTS | grep -q ="
  xdotool windowactivate --sync "$WINDOW" 2>/dev/null || true # only the title bar shows it
}

# Whether the screenshot FILE shows the cube's light green somewhere.
shows_green() {
  convert "$1" -format %c histogram:info:- |
    grep -oE '\( *[0-9]+, *[0-9]+, *[0-9]+' | tr -d '( ' |
    awk -F, '$2 >= 192 && $1 <= 128 && $3 <= 128 { found = 1 } END { exit !found }'
}

# Takes screenshots of WINDOW in its frame until two in a row are the same and show the cube,
# so that the picture is whole, and keeps the last as FOLDER/NAME.png.
keep_picture() {
  local name=$1
  take() {
    mv -f "$STATE/shot.ppm" "$STATE/last.ppm" 2>/dev/null || true
    import -frame -window "$WINDOW" -depth 8 "ppm:$STATE/shot.ppm" 2>/dev/null &&
      shows_green "$STATE/shot.ppm" && cmp -s "$STATE/shot.ppm" "$STATE/last.ppm"
  }
  rm -f "$STATE/shot.ppm"
  within 30 "the whole cube in $name" take
  # The smallest PNG: no time stamps or other text chunks.
  convert "$STATE/shot.ppm" -strip "$FOLDER/$name.png"
}

# The window, as it opens on a 1024 x 768 desktop: 640 x 480, in the window manager's frame.
picture_window() {
  start_x 1024x768
  setsid "$CUBE" </dev/null >/dev/null 2>&1 &
  PIDS+=($!)
  frame_window "$!" '^cube$'
  keep_picture window
  stop_all
}

# Starts an xterm titled TITLE with xterm's further options, last among them the -e that runs
# cube with no display server named, on a 1024 x 768 desktop; WINDOW := its window.
start_xterm() {
  local title=$1
  shift
  start_x 1024x768
  xterm -T "$title" -bg black -fg grey80 -b 2 "$@" &
  PIDS+=($!)
  frame_window "$!" "^$title\$"
}

# A terminal that draws sixel images: xterm as a VT340, showing the graphics screen pixel for
# pixel.
picture_sixel() {
  start_xterm 'xterm -ti vt340' -ti vt340 -geometry 120x40 -e env -u DISPLAY "$CUBE"
  keep_picture sixel
  stop_all
}

# Any other terminal: tmux in xterm, in a UTF-8 locale, showing the graphics screen in braille
# characters.
picture_braille() {
  start_xterm tmux -u8 -geometry 120x45 \
    -fn -misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1 \
    -e env LC_ALL=C.UTF-8 tmux -u -S "$STATE/tmux" -f /dev/null new-session env -u DISPLAY "$CUBE" \; \
    set status off
  keep_picture braille
  stop_all
}

# A terminal that speaks kitty's graphics protocol: kitty itself, on Mesa's software renderer,
# showing the graphics screen pixel for pixel in the palette's own colours.
picture_kitty() {
  start_x 1024x768
  LIBGL_ALWAYS_SOFTWARE=1 XDG_CONFIG_HOME="$STATE" XDG_CACHE_HOME="$STATE" kitty --config NONE \
    --title kitty -o initial_window_width=660 -o initial_window_height=500 \
    -o remember_window_size=no -o cursor_blink_interval=0 -o update_check_interval=0 \
    env -u DISPLAY "$CUBE" &
  PIDS+=($!)
  frame_window "$!" '^kitty$'
  keep_picture kitty
  stop_all
}

# A terminal whose locale is not UTF-8: xterm with LC_ALL=C, showing the graphics screen in
# printable ASCII.
picture_ascii() {
  start_xterm 'xterm, LC_ALL=C' -geometry 120x45 -e env -u DISPLAY LC_ALL=C "$CUBE"
  keep_picture ascii
  stop_all
}

# The web page in headless Chromium, served from a local port, in an 800 x 600 window: frame 1
# on the canvas, centred on black. Virtual time runs the page into its first pause.
picture_page() {
  # Unbuffered, so that the line with the port is in the log at once.
  python3 -u -m http.server --bind 127.0.0.1 --directory "$PAGE" 0 >"$STATE/server.log" 2>&1 &
  PIDS+=($!)
  within 30 "the page's server" grep -q 'port [0-9]' "$STATE/server.log"
  local port
  port=$(grep -oE 'port [0-9]+' "$STATE/server.log" | head -1 | cut -d' ' -f2)
  local sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(--no-sandbox) # Chromium's sandbox refuses root
  chromium --headless "${sandbox[@]}" --disable-gpu --no-first-run --user-data-dir="$STATE/chromium" \
    --window-size=800,600 --hide-scrollbars --virtual-time-budget=3000 \
    --screenshot="$STATE/page.png" "http://127.0.0.1:$port/" >/dev/null 2>&1
  shows_green "$STATE/page.png" || fail "the page shows no cube"
  convert "$STATE/page.png" -strip "$FOLDER/page.png"
  stop_all
}

picture_window
picture_sixel
picture_braille
picture_kitty
picture_ascii
picture_page
