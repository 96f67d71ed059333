#!/usr/bin/env bash
# A frame that shows the same picture again costs the compositor nothing: over a paced run of frames
# on sway the saver attaches a buffer only for its first black screen and for each picture that
# differs from the one before it (the renderer's frames tell which), and its last picture is shown.
# Usage: quiet.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" quiet
screen=160x120
frames=40
sway_start $screen
figure_settings
"$RENDER" animate --screen $screen --whole-screen --frames $frames --fps $FPS --start-time $START \
    "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" >/dev/null || fail "the renderer failed"
pictures=$(cd "$LIB_TMP/frames" && md5sum frame-*.raw | awk '$1 != last { n++ } { last = $1 } END { print n }')
[ "$pictures" -lt $frames ] || fail "the renderer's $frames frames never show a picture again"
WAYLAND_DEBUG=client saver_frames $screen 1 $frames
wait_until 20 output_is HEADLESS-1 "$LIB_TMP/shown.png" "$LIB_TMP/expected.png" \
    || fail "the last picture is not shown: $(tail -n 5 "$LIB_TMP/saver.log")"
attached=$(grep -c -- '-> wl_surface@[0-9]*\.attach(' "$LIB_TMP/saver.log")
[ "$attached" -le $((pictures + 1)) ] \
    || fail "$attached buffers attached for $pictures pictures of $frames frames and the black screen"
press_key
expect_exit 3 0
note "$attached buffers attached for $pictures pictures of $frames frames and the black screen"
