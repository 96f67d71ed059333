#!/usr/bin/env bash
# Full screen on several monitors: the drawing area is centred on the primary monitor (RandR's
# primary output, else the first one; Xinerama's first screen where the server has no RandR) and
# holds exactly the renderer's frame of that monitor's size, and every other monitor is black, over
# a window that was there and shows again once the saver has ended. A key or a move of more than 2
# pixels over any monitor ends it; a 2-pixel move across the seam onto another monitor does not. On
# the root window it draws at the root window's size, across the monitors.
# Usage: monitors.sh BUILD_DIR first|primary|xinerama|root
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "monitors-$2"

# Each case: the heads, the box the frames are centred in (WxH+X+Y), where the pointer rests, a
# window on another head (X Y, or none), and what ends the run.
placement=()
case $2 in
first)
    xorg_heads_start none 800x600+0+0 1024x768+800+0
    box=800x600+0+0 rest="798 300" other="1000 200" ending=seam
    ;;
primary)
    xorg_heads_start 1 1024x768+0+0 640x480+1024+100
    box=640x480+1024+100 rest="500 400" other="100 100" ending=key
    ;;
xinerama)
    xorg_two_heads_start 800 600
    box=800x600+0+0 rest="1200 300" other="1000 100" ending=move
    ;;
root)
    xorg_heads_start 0 800x600+0+0 1024x768+800+0
    box=1824x768+0+0 rest="400 300" other=none ending=TERM placement=(--root)
    ;;
*) fail "no case $2" ;;
esac
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
title=$(product_fact WINDOW_TITLE)

zoom=80 frames=40 start=1700000000 fps=2
setting_args Quality=40 Zoom=$zoom onColor=1 CountStepMorphing=3 LifeTimeOneFig=1
read -r width height left top <<<"${box//[x+]/ }"
area_w=$((width * zoom / 100)) area_h=$((height * zoom / 100))
area="$((left + (width - area_w) / 2)) $((top + (height - area_h) / 2)) $area_w $area_h"

if [ "$other" != none ]; then
    # shellcheck disable=SC2086
    set -- $other
    xlogo -bw 0 -bg white -fg black -geometry "200x150+$1+$2" >/dev/null 2>&1 &
    lib_track $!
    wait_until 10 "$XPROBE" area "$root" "$1" "$2" 200 150 >/dev/null || fail "the white window does not show"
fi
# shellcheck disable=SC2086
pointer_to $rest || fail "cannot place the pointer"

# Frames every quarter second at 2 a simulated second, far more of them than the test waits for.
saver_start "${placement[@]}" --start-time "$start" --clock-rate "$fps" --frames 400 --delay 250000 "${SAVER_SETTINGS[@]}"
"$RENDER" animate --screen "${width}x$height" --frames "$frames" --start-time "$start" --fps "$fps" \
    "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" || fail "the renderer failed"
if [ ${#placement[@]} = 0 ]; then
    wait_window "$title" 10 || fail "no saver window: $(cat "$LIB_TMP/saver.log")"
fi
# shellcheck disable=SC2086
wait_until 20 "$XPROBE" area "$root" $area >/dev/null || fail "no figure in the drawing area at $area alone"

# The screen as a whole, read while the saver is held still between two frames: one of the
# renderer's frames in the drawing area, black everywhere else.
# shellcheck disable=SC2086
probe_held match "$root" $area "$LIB_TMP"/frames/frame-*.raw \
    || fail "the screen does not hold one of the frames at $area with black around it"
note "frame $(head -n 1 "$LIB_TMP/shown") shown exactly at $area of a ${width}x$height box"
process_alive "$SAVER_PID" || fail "the saver ended by itself: $(cat "$LIB_TMP/saver.log")"

read -r x y <<<"$rest"
case $ending in
seam)
    pointer_to $((x + 2)) "$y" || fail "cannot move the pointer"
    sleep 1
    process_alive "$SAVER_PID" || fail "a 2-pixel move onto the other monitor ended the saver"
    pointer_to $((x + 5)) "$y" || fail "cannot move the pointer"
    expect_exit 5 0
    ;;
move)
    pointer_to $((x + 3)) "$y" || fail "cannot move the pointer"
    expect_exit 5 0
    ;;
key)
    send_key a
    expect_exit 5 0
    ;;
TERM)
    kill -TERM "$SAVER_PID"
    expect_exit 10 0
    ;;
esac
if [ "$other" != none ]; then
    # shellcheck disable=SC2086
    set -- $other
    "$XPROBE" area "$root" "$1" "$2" 200 150 >/dev/null || fail "the white window does not show again"
fi
expect_no_segment_of "$SAVER_PID"
