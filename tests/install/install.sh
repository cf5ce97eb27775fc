#!/usr/bin/env bash
# cmake --install into a prefix of the test's own: the program in bin/, its manual page in
# share/man/man6/, where man finds it and renders it without a warning.
# Usage: install.sh BUILD_DIR CUBE
set -euo pipefail
source "$(dirname "$0")/../support/waiting.sh"

build=$1 cube=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
[ -x "$prefix/bin/cube" ] || fail "no program at bin/cube"
cmp -s "$prefix/bin/cube" "$cube" || fail "bin/cube is not the program built"
[ -f "$prefix/share/man/man6/cube.6" ] || fail "no manual page at share/man/man6/cube.6"

# As man cube shows it from that prefix; groff's warnings go to standard error.
page=$(MANWIDTH=80 man --warnings -M "$prefix/share/man" 6 cube 2>"$prefix/warnings")
[ ! -s "$prefix/warnings" ] || fail "the manual page renders with warnings: $(cat "$prefix/warnings")"
grep -q '^CUBE(6)' <<<"$page" || fail "man cube does not show the page of section 6"
for heading in NAME SYNOPSIS DESCRIPTION DISPLAYS KEYS 'EXIT STATUS' SIGNALS; do
  grep -qx "$heading" <<<"$page" || fail "the manual page has no $heading section"
done
