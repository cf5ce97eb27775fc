#!/usr/bin/env bash
# Resizing the terminal during a pause lays the picture out again for the new size at once:
# grown, it spreads over rows the old size did not have; back at the old size it is the same
# picture as before the resize.
set -euo pipefail
source "$(dirname "$0")/terminal_session.sh"

# The last row with a braille character, counting from 1; 0 when there is none.
last_picture_row() {
  screen | LC_ALL=C awk -v braille=$'\xe2[\xa0-\xa3]' \
    '$0 ~ braille { last = NR } END { print last + 0 }'
}
reaches_below() { [ "$(last_picture_row)" -gt "$1" ]; }
shows_screen() { [ "$(screen)" = "$1" ]; }

start_terminal "$1" 80 24
run_cube
within 10 "the picture" shows_picture
steady() {
  picture=$(screen)
  sleep 0.1
  [ "$(screen)" = "$picture" ]
}
within 10 "the whole first picture" steady

sleep_until_ran 1000
in_tmux resize-window -x 200 -y 60
within 5 "the picture laid out for 200 x 60" reaches_below 30
in_tmux resize-window -x 80 -y 24
within 5 "the picture laid out for 80 x 24 again" shows_screen "$picture"
[ "$(ran_ms)" -lt 9000 ] || fail "the checks ran into the next frame"

send q
wait_for_end 20
expect_eq "$(exit_status)" 0 "exit status"
