#!/usr/bin/env bash
# Makes the Wine prefix the Windows tests share, once per run: each test takes a hard-linked
# copy of it, with a wineserver of its own (own_prefix.sh). No display: Wine makes it without.
set -euo pipefail
prefix=$1
rm -rf "$prefix"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
unset DISPLAY WAYLAND_DISPLAY
# Wine's server outlives the command; with ctest's output on it, it would hold the run open.
wineboot -i </dev/null >/dev/null 2>&1
wineserver -w </dev/null >/dev/null 2>&1
test -f "$prefix/user.reg"
