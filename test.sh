#!/usr/bin/env bash
# Installs what the build and the tests need, builds cube, and runs the whole test suite.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/web.sh"

# GoogleTest and Google Benchmark; the end-to-end tests run the built program in real terminals
# (tmux, GNU screen, xterm, rxvt-unicode, mlterm where the release has it, and kitty on Mesa's
# software renderer with a monospace font), on a real X server with a window manager for full
# screen and the pictures' frames, and next to a Wayland compositor with a seat and without one
# (weston, and wayland-info, which tells when it answers);
# man renders the manual page; the web page, built with emscripten, runs in headless Chromium
# and Firefox, driven from Node.js (node-ws speaks to Firefox where Node.js has no WebSocket of
# its own); the console display runs on the Debian kernel in QEMU, with an initramfs of busybox
# and the kernel's display modules; the Windows program, built with mingw-w64, runs under Wine.
install_missing libgtest-dev libbenchmark-dev tmux screen 'mlterm?' xvfb libx11-dev libxtst-dev \
  xterm rxvt-unicode xfonts-base xauth xdotool x11-utils imagemagick kitty libgl1-mesa-dri \
  libglx-mesa0 fonts-dejavu-core weston wayland-utils openbox man-db dbus-x11 qemu-system-x86 \
  linux-image-amd64 busybox-static libdrm-dev cpio kmod xz-utils zstd g++-mingw-w64-x86-64-posix \
  wine wine64
install_missing "${WEB_PACKAGES[@]}" chromium firefox-esr nodejs node-ws
build_cube -DBUILD_TESTING=ON
cd "$CUBE_BUILD"
# Most tests spend their time in the program's real pauses, waiting: five of them to a core.
status=0
ctest --output-on-failure --parallel "$((5 * $(nproc)))" --timeout 300 || status=$?
# ctest names the tests it skipped but not why; each says why in its own words.
grep -h '^Skipped: ' Testing/Temporary/LastTest.log || true
exit "$status"
