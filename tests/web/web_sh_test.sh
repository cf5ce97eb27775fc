#!/usr/bin/env bash
# web.sh in a clean copy of the sources: it builds the page, serves it on the first free port
# from 8000 on while 8000 is taken, the page loads and shows frame 1, its files come compressed
# to a browser that takes it, and Ctrl-C stops it.
#   web_sh_test.sh SOURCE_DIR FRAME_PICTURE
set -euo pipefail
source "$(dirname "$0")/../support/waiting.sh"

source_dir=$1 frame_picture=$2
work=$(mktemp -d)
holder='' server=''
cleanup() {
  [ -z "$server" ] || stop_child "$server" INT group
  [ -z "$holder" ] || stop_child "$holder"
  rm -rf "$work"
}
trap cleanup EXIT

# The files of the sources as a fresh clone has them, without any build folder; from a source
# archive, which has no git repository, all but the scripts' build folders.
mkdir "$work/clone"
if git -C "$source_dir" rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  git -C "$source_dir" ls-files -z --cached --others --exclude-standard |
    while IFS= read -r -d '' file; do [ -e "$source_dir/$file" ] && printf '%s\0' "$file"; done |
    tar -C "$source_dir" --null -T - -cf - | tar -C "$work/clone" -xf -
else
  tar -C "$source_dir" --exclude=./build --exclude=./build-web -cf - . | tar -C "$work/clone" -xf -
fi

# Port 8000 is taken, by this holder or by someone else (then the holder ends at once). Holders
# of other runs of this test share it, so that none gives it up while another one relies on it.
python3 -c 'import socket, time
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
s.bind(("127.0.0.1", 8000))
s.listen()
time.sleep(600)' 2>/dev/null &
holder=$!
taken() { ! python3 -c 'import socket; socket.socket().bind(("127.0.0.1", 8000))' 2>/dev/null; }
within 10 "port 8000 taken" taken

# As from a terminal: in a session of its own, with Ctrl-C's signal not ignored as it is for
# this script's background jobs.
python3 -c 'import os, signal, sys
signal.signal(signal.SIGINT, signal.SIG_DFL)
os.setsid()
os.execv(sys.argv[1], sys.argv[1:])' "$work/clone/web.sh" >"$work/out" 2>"$work/err" &
server=$!
served() { grep -qE '^http://127\.0\.0\.1:[0-9]+/$' "$work/out"; }
(within 240 "web.sh serves the page" served) || {
  tail -20 "$work/err" >&2
  exit 1
}
url=$(cat "$work/out")
port=${url##*:}
port=${port%/}
[ "$port" -gt 8000 ] && [ "$port" -lt 8100 ] || fail "served on port $port, not the next free one"
[ -f "$work/clone/build-web/cube.wasm" ] || fail "the page was not built into build-web/"

node "$(dirname "$0")/page_test.mjs" served "$url" "$frame_picture"

# The build's compressed copies, brotli's too where brotli is installed, as web.sh sends them.
if command -v brotli >/dev/null; then
  [ -f "$work/clone/build-web/cube.wasm.br" ] ||
    fail "brotli is installed, but the build made no brotli copies"
fi
node "$(dirname "$0")/encoding_test.mjs" "$url" "$work/clone/build-web"

# Ctrl-C reaches the whole foreground job: web.sh and its server.
kill -INT -- "-$server"
ended() { ! kill -0 "$server" 2>/dev/null; }
within 10 "web.sh ends after Ctrl-C" ended
server=''
