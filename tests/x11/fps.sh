#!/usr/bin/env bash
# The frame-rate overlay (--fps): after a run of a few seconds the bottom-left corner holds the two
# lines, read back dot by dot (every pixel of the box what its lines draw), with a rate the pacing
# allows and a load of 0..100 %, and everywhere else the window shows exactly the renderer's last
# frame, also where the drawing area lies under the box and its partial copies meet it. At pixel
# size 2 (size2) the box's dots are blocks of 2 x 2 dots of 2 pixels, as the frames' pixels are.
# Usage: fps.sh BUILD_DIR zoom80|zoom100|depth16|noshm|root|size2
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "fps-$2"

# case: the screen's depth, Xvfb's further arguments, the zoom, the placement ("" for a window of
# the helper's, -root for the root window of a screen of the window's size).
case $2 in
zoom80) depth=24 extra='' zoom=80 placement='' ;;
zoom100) depth=24 extra='' zoom=100 placement='' ;;
depth16) depth=16 extra='' zoom=100 placement='' ;;
noshm) depth=24 extra='-extension MIT-SHM' zoom=100 placement='' ;;
root) depth=24 extra='' zoom=90 placement=-root ;;
size2) depth=24 extra='' zoom=80 placement='' ;;
*) fail "no case $2" ;;
esac
size=1 width=640 height=480
[ "$2" != size2 ] || size=2 width=1280 height=960
# shellcheck disable=SC2086
if [ -n "$placement" ]; then xvfb_start $width $height $depth $extra; else xvfb_start 1600 1200 $depth $extra; fi

# Frames every 20 ms, 50 a second at most, for 2.6 s: two readings; quick changes of figure and
# colour, so that most frames differ from the one before.
frames=130 start=1700000000 rate=30 delay=20000
setting_args Quality=60 onColor=1 LifeTimeOneFig=3 CountStepMorphing=6 Zoom=$zoom
if [ -n "$placement" ]; then
    window=$(root_window)
    saver_start "$placement" -fps --start-time $start --clock-rate $rate --frames $frames --delay $delay "${SAVER_SETTINGS[@]}"
else
    probe_window ${width}x$height
    window=$WINDOW_ID
    saver_start --window-id "$window" --fps --pixel-size $size --start-time $start --clock-rate $rate --frames $frames \
        --delay $delay "${SAVER_SETTINGS[@]}"
fi
expect_exit 60 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"

"$XPROBE" overlay "$window" $size >"$LIB_TMP/overlay.txt" 2>"$LIB_TMP/overlay.log" \
    || fail "no overlay in the corner: $(cat "$LIB_TMP/overlay.log")"
note "the overlay reads: $(tr '\n' '|' <"$LIB_TMP/overlay.txt")"
read -r first <"$LIB_TMP/overlay.txt"
second=$(sed -n 2p "$LIB_TMP/overlay.txt")
[[ $first =~ ^FPS:\ ([0-9]+\.[0-9])$ ]] || fail "the first line is not a rate: '$first'"
fps=${BASH_REMATCH[1]}
[[ $second =~ ^Load:\ ([0-9]+\.[0-9])%$ ]] || fail "the second line is not a load: '$second'"
load=${BASH_REMATCH[1]}
# A wake-up that comes late lets the next frame come that much sooner, so that the pace does not
# drift: a reading over a little more than a second may hold one frame more than the delay allows.
awk -v f="$fps" -v d=$delay 'BEGIN { exit !(f >= 5 && f <= 1000000 / d + 1) }' \
    || fail "a rate of $fps frames a second with a frame every $delay us"
awk -v l="$load" 'BEGIN { exit !(l >= 0 && l <= 100) }' || fail "a load of $load %"
# The frames shown as blocks are the pixel size tests' to compare.
[ "$size" = 1 ] || exit 0

"$RENDER" animate --screen ${width}x$height --depth "$([ "$depth" -le 16 ] && echo 16 || echo 32)" --frames $frames \
    --start-time $start --fps $rate --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw \
    --out "$LIB_TMP/frames" || fail "the renderer failed"
area_width=$((width * zoom / 100)) area_height=$((height * zoom / 100))
# The box at a 480-row window: 75 x 20 dots of 2 pixels.
"$XPROBE" compare "$window" $(((width - area_width) / 2)) $(((height - area_height) / 2)) \
    "$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))" $area_width $area_height \
    0 $((height - 40)) 150 40 || fail "outside the overlay the window does not hold frame $((frames - 1))"
