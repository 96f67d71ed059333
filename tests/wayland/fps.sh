#!/usr/bin/env bash
# --fps on Wayland: the readings in the saver's font, white on black, over the bottom-left corner
# of the screen (75x20 dots, each 2x2 frame pixels where the frames have 480 rows, each frame pixel
# a block of the pixel size), and the rest of the screen exactly the renderer's whole screen.
# Usage: fps.sh BUILD_DIR WxH PIXEL_SIZE
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "fps-$2-$3"
sway_start "$2"
figure_settings
saver_frames "$2" "$3" 90 --fps --delay 10000 --pixel-size "$3"
width=${2%x*} height=${2#*x}
dot=$(( (height / $3 >= 480 ? 2 : 1) * $3 ))
box="rectangle 0,$((height - 20 * dot)) $((75 * dot - 1)),$((height - 1))"
convert "$LIB_TMP/expected.png" -fill black -draw "$box" "$LIB_TMP/expected-boxed.png"
outside_box_is_expected() {
    grab HEADLESS-1 "$LIB_TMP/shown.png" && convert "$LIB_TMP/shown.png" -fill black -draw "$box" "$LIB_TMP/shown-boxed.png" \
        && same_image "$LIB_TMP/shown-boxed.png" "$LIB_TMP/expected-boxed.png"
}
wait_until 30 outside_box_is_expected || fail "outside the box the screen is not the renderer's: $(cat "$LIB_TMP/saver.log")"
colours=$(convert "$LIB_TMP/shown.png" -crop $((75 * dot))x$((20 * dot))+0+$((height - 20 * dot)) -format %c histogram:info:- | sed -n 's/.* \(#[0-9A-F]*\) .*/\1/p' | sort | tr '\n' ' ')
[ "$colours" = "#000000 #FFFFFF " ] || fail "the box is not white on black: $colours"
cp "$LIB_TMP/shown.png" "$LIB_ARTEFACTS/shown.png"
press_key
expect_exit 3 0
note "the readings over the corner, white on black; the rest exact"
