#!/usr/bin/env bash
# The saver on a window it is given shows exactly the renderer's last frame of the same animation,
# pixel for pixel, at the drawing area's place, with black around it; at depth 15 the renderer's
# 5-6-5 pixels appear as 5-5-5 with green's lowest bit dropped. On a visual it cannot draw on (depth
# 8 PseudoColor) it says so in one line and ends with status 1. With sparse, the frames have so few
# points, lit by depth, that each after the first goes as points in groups of one value each, mapped
# to the visual's pixels.
# Usage: frame.sh BUILD_DIR DEPTH [noshm|sparse]
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "frame-$2${3:+-$3}"
depth=$2
xvfb_args=()
[ "${3:-}" = noshm ] && xvfb_args=(-extension MIT-SHM)
xvfb_start 1024 768 "$depth" "${xvfb_args[@]}"

frames=40 start=1700000000 fps=30
settings=(Quality=60 onColor=1 LifeTimeOneFig=3 CountStepMorphing=6 Zoom=70)
[ "${3:-}" = sparse ] && settings=(Quality=3 on3D=1 onColor=1 LifeTimeOneFig=3 CountStepMorphing=6 Zoom=70)
setting_args "${settings[@]}"

probe_window 640x480
if [ "$depth" = 8 ]; then
    saver_start --window-id "$WINDOW_ID" --frames 3
    expect_exit 20 1
    [ "$(wc -l <"$LIB_TMP/saver.log")" = 1 ] && grep -q "visual.*depth 8.*not supported" "$LIB_TMP/saver.log" \
        || fail "not one clear line about the visual: $(cat "$LIB_TMP/saver.log")"
    note "refused the 8-bit visual: $(cat "$LIB_TMP/saver.log")"
    exit 0
fi
saver_start --window-id "$WINDOW_ID" --start-time "$start" --clock-rate "$fps" --frames "$frames" --delay 0 "${SAVER_SETTINGS[@]}"
expect_exit 60 0

plotter=$([ "$depth" -le 16 ] && echo 16 || echo 32)
"$RENDER" animate --screen 640x480 --depth "$plotter" --frames "$frames" --start-time "$start" --fps "$fps" \
    --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" \
    || fail "the renderer failed"
last=$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))
# Zoom 70 of 640x480: a 448x336 drawing area at 96, 72.
"$XPROBE" compare "$WINDOW_ID" 96 72 "$last" 448 336 || fail "the window does not hold frame $((frames - 1))"
expect_no_segment_of "$SAVER_PID"
note "frame $((frames - 1)) shown exactly at depth $depth${3:+ ($3)}"
