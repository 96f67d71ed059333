#!/usr/bin/env bash
# A hidden surface gets no frame callbacks: on another workspace of sway the saver's loop still
# draws all its frames without waiting for them, and back on its workspace the screen is exactly the
# renderer's last frame.
# Usage: hidden.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" hidden
sway_start 640x480
figure_settings
saver_frames 640x480 1 60 --delay 20000
wait_until 20 tree_has_saver || fail "no saver view: $(cat "$LIB_TMP/saver.log")"
swaymsg workspace 2 >/dev/null || fail "sway did not change the workspace"
# The render loop has its own thread, which ends with the budget.
loop_done() {
    [ "$(ls "/proc/$SAVER_PID/task" 2>/dev/null | wc -l)" = 1 ]
}
wait_until 20 loop_done || fail "the loop did not finish its frames while hidden: $(cat "$LIB_TMP/saver.log")"
swaymsg workspace 1 >/dev/null || fail "sway did not change the workspace back"
wait_until 20 output_is HEADLESS-1 "$LIB_TMP/shown.png" "$LIB_TMP/expected.png" \
    || fail "back on its workspace the screen is not the renderer's last frame: $(cat "$LIB_TMP/saver.log")"
kill -TERM "$SAVER_PID"
expect_exit 5 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "hidden, the loop ran its 60 frames; shown again, its last frame exact"
