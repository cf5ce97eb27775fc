#!/usr/bin/env bash
# A test's own Wine prefix, a hard-linked copy of the shared one, whose programs open in Wine's
# virtual desktop of the size given, on the X display given; its wineserver is started and its
# services are up, all with their standard streams on /dev/null, so that none of them holds a
# test's output. End it with: WINEPREFIX=DIR wineserver -k
#   own_prefix.sh SHARED DIR WIDTHxHEIGHT DISPLAY
set -euo pipefail
shared=$1 prefix=$2 size=$3
rm -rf "$prefix"
cp -al "$shared" "$prefix"
# The registry is the server's to write: copies of its own.
for file in system.reg user.reg userdef.reg; do
  cp --remove-destination "$shared/$file" "$prefix/$file"
done
printf '\n[Software\\\\Wine\\\\Explorer]\n"Desktop"="cube"\n' >>"$prefix/user.reg"
printf '\n[Software\\\\Wine\\\\Explorer\\\\Desktops]\n"cube"="%s"\n' "$size" >>"$prefix/user.reg"
export WINEPREFIX=$prefix WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" DISPLAY=$4
wineserver -p </dev/null >/dev/null 2>&1
wine wineboot </dev/null >/dev/null 2>&1
