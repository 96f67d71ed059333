#!/usr/bin/env bash
# The pixel size: the saver draws its frames for the screen the size makes (floor(W/N) x floor(H/N))
# and shows each frame pixel as an N x N block from half the remainder, black everywhere else, over
# a window whose own background is white. Every block is read back against the renderer's frame of
# the smaller screen, and the whole window against the renderer's --whole-screen --pixel-size frame.
# With no size given it follows Xft.dpi of the resource database (xrdb), 96 a step, rounded, else
# the monitor's size in millimetres.
# Usage: pixel.sh BUILD_DIR window|large|uhd|full|root DEPTH SIZE|-|file:SIZE DPI|- EXPECTED
#   window: a window it is given (--window-id), 643x485 on a 1024x768 screen
#   large:  the same with a window of 1600x1000 on a 1920x1080 screen and few points a frame, so
#           that after the first frames only the changed pixels are sent, as points or blocks
#   uhd:    the same window on a 3840x2160 screen of 598x337 mm (Xvfb's -dpi 163), a 27-inch 4K panel
#   full:   its own full-screen window on a 1000x749 screen
#   root:   the root window of a 643x485 screen, the size from the key file when file:SIZE
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "pixel-$2-$3-${4/:/}-$5"
placement=$2 depth=$3 given=$4 dpi=$5 size=$6
case $placement in
window) xvfb_start 1024 768 "$depth" && width=643 height=485 ;;
large) xvfb_start 1920 1080 "$depth" && width=1600 height=1000 ;;
uhd) xvfb_start 3840 2160 "$depth" -dpi 163 && width=643 height=485 ;;
full) xvfb_start 1000 749 "$depth" && width=1000 height=749 ;;
root) xvfb_start 643 485 "$depth" && width=643 height=485 ;;
*) fail "no placement $placement" ;;
esac
if [ "$placement" = uhd ]; then
    [[ $(xdpyinfo | grep dimensions) == *"3840x2160 pixels (598x337 millimeters)"* ]] \
        || fail "the screen is not 598x337 mm: $(xdpyinfo | grep dimensions)"
fi
if [ "$dpi" != - ]; then
    printf 'Xft.dpi: %s\n' "$dpi" | xrdb -nocpp -merge || fail "xrdb refused Xft.dpi"
    [ "$(xrdb -query | sed -n 's/^Xft.dpi:\s*//p')" = "$dpi" ] || fail "Xft.dpi is not $dpi: $(xrdb -query)"
fi
size_args=()
case $given in
-) ;;
file:*)
    printf '[%s]\nPixelSize=%s\n' "$(product_fact NAME)" "${given#file:}" >"$(key_file)"
    ;;
*) size_args=(--pixel-size "$given") ;;
esac

zoom=80 start=1700000000 quality=$([ "$placement" = large ] && echo 5 || echo 60)
setting_args Quality=$quality onColor=1 LifeTimeOneFig=3 CountStepMorphing=6 Zoom=$zoom
plotter=$([ "$depth" -le 16 ] && echo 16 || echo 32)
white=$(case $depth in 15) echo 0x7FFF ;; 16) echo 0xFFFF ;; *) echo 0xFFFFFF ;; esac)
# The screen the size makes, where its blocks begin, and its drawing area.
frame_w=$((width / size)) frame_h=$((height / size))
left=$(((width - frame_w * size) / 2)) top=$(((height - frame_h * size) / 2))
area_w=$((frame_w * zoom / 100)) area_h=$((frame_h * zoom / 100))
area_x=$((left + (frame_w - area_w) / 2 * size)) area_y=$((top + (frame_h - area_h) / 2 * size))
render() { # FRAMES FPS OUT [more options]: the renderer's frames of the smaller screen
    "$RENDER" animate --screen ${frame_w}x$frame_h --depth "$plotter" --frames "$1" --start-time $start --fps "$2" \
        "${RENDER_SETTINGS[@]}" --format raw --out "$3" "${@:4}" || fail "the renderer failed"
}

if [ "$placement" = full ]; then
    # Frames every quarter second at 2 a simulated second; read while the saver is held still.
    frames=40 fps=2
    saver_start --start-time $start --clock-rate $fps --frames 400 --delay 250000 "${size_args[@]}" "${SAVER_SETTINGS[@]}"
    render $frames $fps "$LIB_TMP/frames"
    title=$(product_fact WINDOW_TITLE)
    wait_window "$title" 10 || fail "no saver window: $(cat "$LIB_TMP/saver.log")"
    window=$(root_window)
    wait_until 20 "$XPROBE" area "$window" $area_x $area_y $((area_w * size)) $((area_h * size)) >/dev/null \
        || fail "no figure in the blocks' drawing area alone"
    probe_held blocks "$window" "$size" $area_x $area_y $area_w $area_h "$LIB_TMP"/frames/frame-*.raw \
        || fail "the screen does not hold one of the frames as $size x $size blocks at $area_x,$area_y"
    note "frame $(head -n 1 "$LIB_TMP/shown") shown as $size x $size blocks at $area_x,$area_y of ${width}x$height"
    kill -TERM "$SAVER_PID"
    expect_exit 10 0
    exit 0
fi

frames=30 fps=30
if [ "$placement" != root ]; then
    probe_window ${width}x$height "$white"
    window=$WINDOW_ID
    saver_start --window-id "$window" --start-time $start --clock-rate $fps --frames $frames --delay 0 \
        "${size_args[@]}" "${SAVER_SETTINGS[@]}"
else
    window=$(root_window)
    saver_start --root --start-time $start --clock-rate $fps --frames $frames --delay 0 "${size_args[@]}" "${SAVER_SETTINGS[@]}"
fi
expect_exit 60 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
last=$(printf 'frame-%06d.raw' $((frames - 1)))
render $frames $fps "$LIB_TMP/frames" --frame-list $((frames - 1))
"$XPROBE" blocks "$window" "$size" $area_x $area_y $area_w $area_h "$LIB_TMP/frames/$last" >/dev/null \
    || fail "the window does not show frame $((frames - 1)) of ${frame_w}x$frame_h as $size x $size blocks at $area_x,$area_y"
"$RENDER" animate --screen ${width}x$height --pixel-size "$size" --whole-screen --depth "$plotter" --frames $frames \
    --start-time $start --fps $fps --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw \
    --out "$LIB_TMP/screens" || fail "the renderer failed on the whole screen"
"$XPROBE" compare "$window" 0 0 "$LIB_TMP/screens/$last" $width $height >/dev/null \
    || fail "the window is not the renderer's whole screen at pixel size $size"
note "frame $((frames - 1)) of ${frame_w}x$frame_h shown as $size x $size blocks at $area_x,$area_y of ${width}x$height"
