#!/usr/bin/env bash
# On weston (pixman, its debug screenshooter) the saver is a full-screen toplevel over the whole
# output in weston's own scene graph, the screen read back is exactly the renderer's whole screen
# at the pixel size given, the last frame stays, and SIGTERM ends it with status 0 and nothing said.
# Usage: weston.sh BUILD_DIR SIZE
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "weston-$2"
size=$2
weston_start 643x485
title=$(product_fact WINDOW_TITLE)
covers_output() {
    weston-debug scene-graph 2>/dev/null >"$LIB_TMP/scene" &
    local reader=$!
    wait_until 5 grep -q "top-level window '$title'" "$LIB_TMP/scene"
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    grep -A1 "top-level window '$title'" "$LIB_TMP/scene" | grep -q 'position: (0, 0) -> (643, 485)'
}
# The screenshooter writes wayland-screenshot-TIME.png where it runs.
mkdir -p "$LIB_TMP/shots"
screen_is_expected() {
    rm -f "$LIB_TMP"/shots/*.png
    (cd "$LIB_TMP/shots" && weston-screenshooter) >/dev/null 2>&1 || return 1
    same_image "$LIB_TMP"/shots/*.png "$LIB_TMP/expected.png"
}
figure_settings
saver_frames 643x485 "$size" 30 --delay 0 --pixel-size "$size"
wait_until 20 covers_output || fail "no saver toplevel over the output: $(cat "$LIB_TMP/scene") $(cat "$LIB_TMP/saver.log")"
wait_until 20 screen_is_expected || fail "the screen is not the renderer's whole screen at pixel size $size: $(cat "$LIB_TMP/saver.log")"
process_alive "$SAVER_PID" || fail "the saver did not keep its last frame: $(cat "$LIB_TMP/saver.log")"
kill -TERM "$SAVER_PID"
expect_exit 10 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "a full-screen toplevel over weston's 643x485 output, exactly the renderer's screen at pixel size $size"
