#!/usr/bin/env bash
# Makes the README's pictures again: screenshots of the built program on the displays it picks,
# each on a private X server (Xvfb) with nothing else on it, cropped to what a reader needs and
# kept as small PNG files.
# Usage: doc/pictures.sh [CUBE [FOLDER]]   (by default build/cube and doc/pictures)
set -euo pipefail

HERE=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CUBE=$(realpath "${1:-$HERE/../build/cube}")
FOLDER=$(mkdir -p "${2:-$HERE/pictures}" && realpath "${2:-$HERE/pictures}")
STATE=$(mktemp -d)
PIDS=()
# Ends the processes of the picture being made, newest first; a tmux server, which leaves the
# terminal it was started in, goes by its socket.
stop_all() {
  local pid
  [ ! -e "$STATE/tmux" ] || tmux -S "$STATE/tmux" kill-server 2>/dev/null || true
  for ((i = ${#PIDS[@]} - 1; i >= 0; i--)); do
    pid=${PIDS[i]}
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  PIDS=()
}
trap 'stop_all; rm -rf "$STATE"' EXIT
trap 'exit 1' INT TERM HUP

source "$HERE/../tests/support/waiting.sh"

# A private X server with one screen of SIZE (WIDTHxHEIGHT); DISPLAY names it.
start_x() {
  rm -f "$STATE/display"
  Xvfb -displayfd 5 -screen 0 "$1x24" -nolisten tcp 5>"$STATE/display" 2>/dev/null &
  PIDS+=($!)
  within 10 "the X server" test -s "$STATE/display"
  export DISPLAY=":$(cat "$STATE/display")"
}

# A window manager on that server, once it manages the screen.
start_window_manager() {
  openbox --sm-disable >/dev/null 2>&1 &
  PIDS+=($!)
  within 10 "the window manager" sh -c 'xprop -root _NET_SUPPORTING_WM_CHECK | grep -q window'
}

# WINDOW := the window of process PID named NAME, once it is there and in its frame.
find_window() {
  within 10 "a window named $2" xdotool search --all --pid "$1" --name "$2" >/dev/null
  WINDOW=$(xdotool search --all --pid "$1" --name "$2" | head -1)
  within 10 "the frame of $2" sh -c "xprop -id $WINDOW _NET_FRAME_EXTENTS | grep -q ="
}

# Whether the screenshot FILE shows the cube's light green somewhere.
shows_green() {
  convert "$1" -format %c histogram:info:- |
    grep -oE '\( *[0-9]+, *[0-9]+, *[0-9]+' | tr -d '( ' |
    awk -F, '$2 >= 192 && $1 <= 128 && $3 <= 128 { found = 1 } END { exit !found }'
}

# Takes screenshots of WINDOW in its frame until one shows the cube, and keeps it as
# FOLDER/NAME.png.
keep_picture() {
  local name=$1
  take() { import -frame -window "$WINDOW" "png:$STATE/shot.png" 2>/dev/null && shows_green "$STATE/shot.png"; }
  within 10 "the cube in $name" take
  # The smallest PNG: no time stamps or other text chunks, colours as few as there are.
  convert "$STATE/shot.png" -strip -define png:exclude-chunks=date,time "$FOLDER/$name.png"
}

# The window, as it opens on a 1024 x 768 desktop: 640 x 480, in the window manager's frame.
picture_window() {
  start_x 1024x768
  start_window_manager
  setsid "$CUBE" </dev/null >/dev/null 2>&1 &
  PIDS+=($!)
  find_window "$!" '^cube$'
  keep_picture window
  stop_all
}

# Starts an xterm titled TITLE with xterm's further options, last among them the -e that runs
# cube with no display server named, on a 1024 x 768 desktop; WINDOW := its window.
start_xterm() {
  local title=$1
  shift
  start_x 1024x768
  start_window_manager
  xterm -T "$title" -bg black -fg grey80 -b 2 "$@" &
  PIDS+=($!)
  find_window "$!" "^$title\$"
}

# A terminal that draws sixel images: xterm as a VT340, showing the graphics screen pixel for
# pixel.
picture_sixel() {
  start_xterm 'xterm -ti vt340' -ti vt340 -geometry 120x40 -e env -u DISPLAY "$CUBE"
  keep_picture sixel
  stop_all
}

# Any other terminal: tmux in xterm, showing the graphics screen in braille characters.
picture_braille() {
  start_xterm tmux -u8 -geometry 120x45 \
    -fn -misc-fixed-medium-r-semicondensed--13-120-75-75-c-60-iso10646-1 \
    -e tmux -u -S "$STATE/tmux" -f /dev/null new-session env -u DISPLAY "$CUBE" \; set status off
  keep_picture braille
  stop_all
}

picture_window
picture_sixel
picture_braille
