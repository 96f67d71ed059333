#!/usr/bin/env bash
# On sway's two outputs of different sizes the saver shows, on the first, exactly the renderer's
# whole screen after its frames, at the pixel size given, and black on the second; with --layer the
# overlay layer surface does the same. The last frame stays until a key ends the saver, with status 0.
# Usage: screen.sh BUILD_DIR toplevel|layer SIZE
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "screen-$2-$3"
role=$2 size=$3
sway_start 643x485 400x300
figure_settings
role_args=()
[ "$role" = layer ] && role_args=(--layer)
saver_frames 643x485 "$size" 30 "${role_args[@]}" --delay 0 --pixel-size "$size"
convert -size 400x300 xc:black "$LIB_TMP/black.png"
wait_until 20 output_is HEADLESS-1 "$LIB_TMP/shown.png" "$LIB_TMP/expected.png" \
    || fail "the first output is not the renderer's whole screen at pixel size $size: $(compare -metric AE \
        "$LIB_TMP/shown.png" "$LIB_TMP/expected.png" null: 2>&1) pixels differ; $(cat "$LIB_TMP/saver.log")"
# A toplevel is a view in sway's tree, full screen; a layer surface is no view at all.
views=$(swaymsg -t get_tree | grep -c '"app_id": "taluvex"')
if [ "$role" = layer ]; then
    [ "$views" = 0 ] || fail "the layer surface is a view of sway's tree"
else
    [ "$views" = 2 ] || fail "not one toplevel on each output: $views"
    swaymsg -t get_tree | grep -q '"fullscreen_mode": 1' || fail "no view is full screen"
fi
wait_until 10 output_is HEADLESS-2 "$LIB_TMP/cover.png" "$LIB_TMP/black.png" || fail "the second output is not black"
cp "$LIB_TMP/shown.png" "$LIB_ARTEFACTS/shown.png"
process_alive "$SAVER_PID" || fail "the saver did not keep its last frame: $(cat "$LIB_TMP/saver.log")"
press_key
expect_exit 3 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "$role at pixel size $size: the first output exact, the second black, a key ended it"
