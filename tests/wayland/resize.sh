#!/usr/bin/env bash
# A new mode or scale of the picture's output sets the loop up again there: once the frame budget
# is spent each change draws one frame more, shown whole and exact, the simulated clock going on from
# the whole second it had reached; the automatic pixel size follows the output's scale, the buffer
# at device pixels. An output added during the run gets a black cover.
# Usage: resize.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" resize
sway_start 640x480
figure_settings
saver_frames 640x480 1 30 --delay 0
wait_until 20 output_is HEADLESS-1 "$LIB_TMP/shown.png" "$LIB_TMP/expected.png" \
    || fail "the first screen is not the renderer's: $(cat "$LIB_TMP/saver.log")"

# MODE SCALE PIXEL_SIZE: the output changed, then what it must show.
change_to() {
    swaymsg output HEADLESS-1 resolution "$1" scale "$2" >/dev/null || fail "sway refused $1 at scale $2"
    render_screen "$1" "$3" 1 1 "$LIB_TMP/expected-$1-$2.png"
    wait_until 20 output_is HEADLESS-1 "$LIB_TMP/shown-$1-$2.png" "$LIB_TMP/expected-$1-$2.png" \
        || fail "at $1, scale $2, the output is not the renderer's frame at pixel size $3: $(compare -metric AE \
            "$LIB_TMP/shown-$1-$2.png" "$LIB_TMP/expected-$1-$2.png" null: 2>&1) pixels differ; $(cat "$LIB_TMP/saver.log")"
}
change_to 800x600 1 1
change_to 800x600 2 2
change_to 640x480 1 1

swaymsg create_output >/dev/null || fail "sway made no output"
wait_until 20 sway_outputs_ready 2 || fail "sway has no second output"
second=$(swaymsg -t get_outputs | sed -n 's/.*"name": "\(HEADLESS-[0-9]*\)".*/\1/p' | grep -vx HEADLESS-1 | head -n 1)
size=$(swaymsg -t get_outputs | tr -d '\n ' | sed -n "s/.*\"name\":\"$second\".*\"current_mode\":{\"width\":\([0-9]*\),\"height\":\([0-9]*\).*/\1x\2/p")
convert -size "$size" xc:black "$LIB_TMP/black.png"
wait_until 20 output_is "$second" "$LIB_TMP/cover.png" "$LIB_TMP/black.png" || fail "the added output $second ($size) is not black"
same_image "$LIB_TMP/shown-640x480-1.png" "$LIB_TMP/expected-640x480-1.png" || fail "the picture changed"
press_key
expect_exit 3 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "new modes and scales shown exact, an added output covered black"
