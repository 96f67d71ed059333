#!/usr/bin/env bash
# --fps on Wayland: the readings in the saver's font, white on black, over the bottom-left corner
# of the screen (75x20 dots, each 2x2 frame pixels where the frames have 480 rows, each frame pixel
# a block of the pixel size), read back dot by dot: digits, and a later reading seen to differ from
# an earlier one; the rest of the screen exactly the renderer's whole screen. With the figure
# (figure) the picture changes too; at brightness 0 (still) the picture stays black and only the
# box changes, which must still reach the screen. On weston, whose pixman renderer repaints only
# what a commit damages, a box damaged short of its size shows stale dots.
# Usage: fps.sh BUILD_DIR WxH PIXEL_SIZE figure|still [sway|weston]
set -u
source "$(dirname "$0")/lib.sh"
compositor=${5:-sway}
wayland_init "$1" "fps-$2-$3-$4-$compositor"
# The screen into FILE: grim's grab on sway, the debug screenshooter's on weston.
mkdir -p "$LIB_TMP/shots"
screen_grab() {
    if [ "$compositor" = sway ]; then
        grab HEADLESS-1 "$1"
    else
        rm -f "$LIB_TMP"/shots/*.png
        (cd "$LIB_TMP/shots" && weston-screenshooter) >/dev/null 2>&1 && mv "$LIB_TMP"/shots/*.png "$1"
    fi
}
case $compositor in
sway) sway_start "$2" ;;
weston) weston_start "$2" ;;
*) fail "no compositor $compositor" ;;
esac
case $4 in
figure) figure_settings ;;
still) setting_args Brightness=0 ;;
*) fail "no case $4" ;;
esac
# 400 frames at 100 a second at most: four readings or more while it runs, then its last frame.
saver_frames "$2" "$3" 400 --fps --delay 10000 --pixel-size "$3"
height=${2#*x} size=$3
dot=$(( (height / size >= 480 ? 2 : 1) * size ))
# The box read from a grab of the screen into $LIB_TMP/reading; true once it holds a rate and a
# load in digits that differ from BEFORE (none given: any).
reading_with_digits() {
    screen_grab "$LIB_TMP/reading.png" && convert "$LIB_TMP/reading.png" "$LIB_TMP/reading.ppm" \
        && "$LIB_BUILD/tests/fpsread" "$LIB_TMP/reading.ppm" "$size" >"$LIB_TMP/reading" 2>>"$LIB_TMP/fpsread.log" \
        && grep -qx 'FPS: [0-9][0-9]*\.[0-9]' "$LIB_TMP/reading" && grep -qx 'Load: [0-9][0-9]*\.[0-9]%' "$LIB_TMP/reading" \
        && [ "$(cat "$LIB_TMP/reading")" != "${1:-}" ]
}
wait_until 30 reading_with_digits \
    || fail "the box shows no readings in digits: '$(cat "$LIB_TMP/reading" 2>&1)' $(tail -n 1 "$LIB_TMP/fpsread.log" 2>&1)"
first=$(cat "$LIB_TMP/reading")
wait_until 30 reading_with_digits "$first" || fail "the box still reads '$first': it is not seen to change"
note "the box read '$(tr '\n' ' ' <<<"$first")', then '$(tr '\n' ' ' <"$LIB_TMP/reading")'"
box="rectangle 0,$((height - 20 * dot)) $((75 * dot - 1)),$((height - 1))"
convert "$LIB_TMP/expected.png" -fill black -draw "$box" "$LIB_TMP/expected-boxed.png"
outside_box_is_expected() {
    screen_grab "$LIB_TMP/shown.png" && convert "$LIB_TMP/shown.png" -fill black -draw "$box" "$LIB_TMP/shown-boxed.png" \
        && same_image "$LIB_TMP/shown-boxed.png" "$LIB_TMP/expected-boxed.png"
}
wait_until 60 outside_box_is_expected || fail "outside the box the screen is not the renderer's: $(cat "$LIB_TMP/saver.log")"
colours=$(convert "$LIB_TMP/shown.png" -crop $((75 * dot))x$((20 * dot))+0+$((height - 20 * dot)) -format %c histogram:info:- | sed -n 's/.* \(#[0-9A-F]*\) .*/\1/p' | sort | tr '\n' ' ')
[ "$colours" = "#000000 #FFFFFF " ] || fail "the box is not white on black: $colours"
cp "$LIB_TMP/shown.png" "$LIB_ARTEFACTS/shown.png"
# A key on sway (wtype's keyboard); weston takes no virtual keyboard, so SIGTERM there.
if [ "$compositor" = sway ]; then
    press_key
    expect_exit 3 0
else
    kill -TERM "$SAVER_PID"
    expect_exit 10 0
fi
note "the readings over the corner, white on black, in digits and changing; the rest exact"
