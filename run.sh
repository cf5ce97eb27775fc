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
  # apt-get as root; else through sudo, which keeps only what its own command line sets.
  local as_root=(env)
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "Installing ${missing[*]} needs root: run this as root, or install sudo" >&2
      return 1
    }
    as_root=(sudo)
  fi
  echo "Installing ${missing[*]}" >&2
  local apt=(apt-get -o DPkg::Lock::Timeout=600 -qq)
  "${as_root[@]}" "${apt[@]}" update >&2
  "${as_root[@]}" DEBIAN_FRONTEND=noninteractive "${apt[@]}" install -y --no-install-recommends \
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
