#!/usr/bin/env bash
# The README's pictures made again into a folder of the test's own: every picture the README
# shows is made, and each is a well-formed PNG, large enough for the 640 x 480 graphics screen
# and smaller than the 1024 x 768 desktop it was cropped from, that shows the cube and stays
# small.
# Usage: pictures_made.sh CUBE
set -euo pipefail
HERE=$(cd "$(dirname "$0")" && pwd)
ROOT=$(cd "$HERE/../.." && pwd)
source "$ROOT/tests/support/waiting.sh"

cube=$1
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

bash "$ROOT/doc/pictures.sh" "$cube" "$folder"

shown=$(grep -oE 'doc/pictures/[a-z_]+\.png' "$ROOT/README.md" | sort -u)
[ -n "$shown" ] || fail "the README shows no picture"
for picture in $shown; do
  file="$folder/$(basename "$picture")"
  [ -f "$file" ] || fail "$picture is in the README but the script does not make it"
  read -r format width height < <(identify -format '%m %w %h\n' "$file" 2>/dev/null) ||
    fail "$picture is not an image"
  [ "$format" = PNG ] || fail "$picture is $format, not PNG"
  # identify reads the header; decoding every row finds a cut or corrupt file.
  convert "$file" -regard-warnings null: 2>/dev/null || fail "$picture does not decode"
  [ "$width" -ge 640 ] && [ "$height" -ge 480 ] && [ "$width" -lt 1024 ] && [ "$height" -lt 768 ] ||
    fail "$picture is ${width}x${height}: not the graphics screen cropped from the desktop"
  # The cube's twelve edges are more than a thousand pixels of its green on any display.
  green=$(convert "$file" -format %c histogram:info:- |
    awk -F'[(),:]' '$4 >= 192 && $3 <= 128 && $5 <= 128 { n += $1 } END { print n + 0 }')
  [ "$green" -ge 1000 ] || fail "$picture shows $green pixels of the cube's green, not the cube"
  size=$(stat -c %s "$file")
  [ "$size" -le 32768 ] || fail "$picture is $size bytes, more than 32 KiB"
done
