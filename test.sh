#!/usr/bin/env bash
# Installs what the build and the tests need, builds cube, and runs the whole test suite.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/web.sh"

# GoogleTest and Google Benchmark; the end-to-end tests run the built program in real terminals
# and on a real X server, and the web page, built with emscripten, in headless Chromium.
install_missing libgtest-dev libbenchmark-dev tmux xvfb libx11-dev libxtst-dev xterm xfonts-base xdotool imagemagick
install_missing "${WEB_PACKAGES[@]}" chromium nodejs
build_cube -DBUILD_TESTING=ON
cd "$CUBE_BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
