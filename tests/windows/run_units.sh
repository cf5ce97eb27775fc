#!/usr/bin/env bash
# Runs the portable unit tests built for Windows under Wine, in a prefix of their own with a
# persistent wineserver, ended however the run ends.
#   run_units.sh SHARED_PREFIX DIR unit_tests.exe
set -euo pipefail
here=$(dirname "${BASH_SOURCE[0]}")
export WINEPREFIX=$2/prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" LC_ALL=C.UTF-8
trap 'wineserver -k </dev/null >/dev/null 2>&1 || true; rm -rf "$2"' EXIT
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$2"
bash "$here/own_prefix.sh" "$1" "$WINEPREFIX" 640x480 ""
# Wine's services were started above; the tests' own output is the test's.
wine "$3"
