#!/usr/bin/env bash
# Installs mingw-w64, builds cube.exe for 64-bit Windows in build-windows/ (static: no DLL goes
# with it), and packs it with the README and the licence in build-windows/cube-windows.zip.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/run.sh"

WINDOWS_BUILD="$CUBE_ROOT/build-windows"
# cmake and make as for the native build; zip files are made by cmake itself.
install_missing cmake make g++-mingw-w64-x86-64-posix
cmake -S "$CUBE_ROOT" -B "$WINDOWS_BUILD" --toolchain "$CUBE_ROOT/cmake/mingw-toolchain.cmake" \
  -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF >&2
cmake --build "$WINDOWS_BUILD" --parallel "$(nproc)" >&2
echo "$WINDOWS_BUILD/cube.exe"
echo "$WINDOWS_BUILD/cube-windows.zip"
