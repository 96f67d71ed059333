#!/usr/bin/env bash
# Frames with very many changes (every figure a jump, quality 300, a large output) are damaged in a
# bounded number of rectangles: the connection never fills up, the saver shows its last frame
# exactly and ends on a key with status 0 and nothing said.
# Usage: many.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" many
sway_start 1920x1080
setting_args Quality=300 CountStepMorphing=0 LifeTimeOneFig=1 Zoom=100
frames=60
saver_frames 1920x1080 1 $frames --delay 0
wait_until 60 output_is HEADLESS-1 "$LIB_TMP/shown.png" "$LIB_TMP/expected.png" \
    || fail "the output is not the renderer's last frame: $(cat "$LIB_TMP/saver.log")"
press_key
expect_exit 3 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "$frames frames of jumps at quality 300 on 1920x1080: the last one exact, the connection whole"
