#!/usr/bin/env bash
# Installs the Debian packages the build needs, builds cube, and runs it.
# Sourced by test.sh for the same set-up.
set -euo pipefail

CUBE_ROOT=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
CUBE_BUILD="$CUBE_ROOT/build"
# The window's decorations on Wayland come from libdecor's plugin.
BUILD_PACKAGES=(cmake make g++ pkg-config libsdl2-dev libx11-dev libwayland-dev libdrm-dev
  zlib1g-dev libdecor-0-plugin-1-cairo libncurses-dev)

# Installs those of the named Debian packages that are not installed yet. A name that ends in
# ? is a package this release of Debian may not have (mlterm is gone from Debian 13): it is
# installed where the release has it, and left out without a word where it does not.
install_missing() {
  local missing=() optional=() package
  for package in "$@"; do
    # Whole outputs compared, not piped to grep -q: under pipefail, a grep that stops at its
    # first match can fail the pipe by its writer's SIGPIPE.
    [ "$(dpkg-query -W -f='${Status}' "${package%\?}" 2>/dev/null)" = 'install ok installed' ] &&
      continue
    if [ "$package" != "${package%\?}" ]; then optional+=("${package%\?}"); else missing+=("$package"); fi
  done
  [ $((${#missing[@]} + ${#optional[@]})) -eq 0 ] && return 0
  # apt-get as root; else through sudo, which keeps only what its own command line sets.
  local as_root=(env)
  if [ "$(id -u)" -ne 0 ]; then
    command -v sudo >/dev/null || {
      echo "Installing ${missing[*]} needs root: run this as root, or install sudo" >&2
      return 1
    }
    as_root=(sudo)
  fi
  local apt=(apt-get -o DPkg::Lock::Timeout=600 -qq)
  "${as_root[@]}" "${apt[@]}" update >&2
  local policy
  for package in "${optional[@]}"; do
    policy=$(apt-cache policy "$package" 2>/dev/null) || true
    [[ $policy =~ Candidate:\ [^\(] ]] && missing+=("$package")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing ${missing[*]}" >&2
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
