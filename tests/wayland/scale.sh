#!/usr/bin/env bash
# A change of the output's scale under a pointer resting over the saver is no move: sway, told to
# scale the output by 3, puts the pointer at a new place on the smaller layout, and the saver, its
# frames all shown, draws its last frame again at the new size and goes on.
# Usage: scale.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" scale
sway_start 1200x900
# The pointer rests near the bottom-right corner, which the scaled layout no longer reaches; the
# pointer device comes once the saver is up, so that the saver takes it as it comes, and it enters
# there.
swaymsg seat seat0 cursor set 1000 800 >/dev/null || fail "sway did not place the cursor"
saver_start --quality 20 --frames 5 --delay 0
wait_until 20 tree_has_saver || fail "no saver view: $(cat "$LIB_TMP/saver.log")"
convert -size 1200x900 xc:black "$LIB_TMP/black.png"
lit() {
    grab HEADLESS-1 "$1" && ! same_image "$1" "$LIB_TMP/black.png"
}
wait_until 20 lit "$LIB_TMP/before.png" || fail "the saver drew nothing"
input_start 1200x900
swaymsg output HEADLESS-1 scale 3 >/dev/null || fail "sway did not scale the output"
redrawn() {
    grab HEADLESS-1 "$LIB_TMP/after.png" && ! same_image "$LIB_TMP/after.png" "$LIB_TMP/before.png"
}
wait_until 20 redrawn || fail "the saver did not draw at the new scale: $(cat "$LIB_TMP/saver.log")"
wait_exit "$SAVER_PID" 2 && fail "the scale change ended the saver with $EXIT_CODE"
kill -TERM "$SAVER_PID"
expect_exit 10 0
input_stop
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "the scale change under a resting pointer left the saver running"
