#!/usr/bin/env bash
# Installs what the build and the tests need, builds cube, and runs the whole test suite.
set -euo pipefail

source "$(dirname "${BASH_SOURCE[0]}")/run.sh"

# GoogleTest and Google Benchmark; the end-to-end tests run the built program in real terminals
# and on a real X server, with a window manager for full screen and the pictures' frames; man
# renders the manual page.
install_missing libgtest-dev libbenchmark-dev tmux xvfb libx11-dev libxtst-dev xterm xfonts-base \
  xdotool x11-utils imagemagick openbox man-db
build_cube -DBUILD_TESTING=ON
cd "$CUBE_BUILD"
ctest --output-on-failure --parallel "$(nproc)" --timeout 300
