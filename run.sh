#!/usr/bin/env bash
# Installs the Debian packages the build needs, builds cube, and runs it.
# Sourced by test.sh for the same set-up.
set -euo pipefail

CUBE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CUBE_BUILD="$CUBE_ROOT/build"
# The window's decorations on Wayland come from libdecor's plugin.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libx11-dev libwayland-dev libdrm-dev
  zlib1g-dev libdecor-0-plugin-1-cairo libncurses-dev)

# Installs those of the named Debian packages that are not installed yet.
install_missing() {
  local missing=()
  for package in "$@"; do
    dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' ||
      missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=()
  [ "$(id -u)" -ne 0 ] && sudo=(sudo)
  echo "Installing ${missing[*]}" >&2
  "${sudo[@]}" apt-get update -qq >&2
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >&2
}

# Configures and builds in build/, with the CMake options given.
build_cube() {
  install_missing "${BUILD_PACKAGES[@]}"
  cmake -S "$CUBE_ROOT" -B "$CUBE_BUILD" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >&2
  cmake --build "$CUBE_BUILD" --parallel "$(nproc)" >&2
}

if [ "${BASH_SOURCE[0]}" = "$0" ]; then
  build_cube -DBUILD_TESTING=OFF
  exec "$CUBE_BUILD/cube"
fi
