#!/usr/bin/env bash
# What the saver sends after the first frames keeps the window exact: a frame whose pixels change
# too densely for points (the changed bands are put instead), and a window that another window
# covered and uncovered while the frames went on (the exposed pixels are all sent again, also those
# that did not change). Each case ends on the renderer's last frame, pixel for pixel.
# Usage: show.sh BUILD_DIR dense|expose
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "show-$2"
xvfb_start 1024 768 24

frames=30 start=1700000000 fps=30
case $2 in
dense)
    # 60,000 points a frame on a 192x144 area at 224, 168.
    setting_args Quality=300 Zoom=30 LifeTimeOneFig=3 CountStepMorphing=6
    area=(224 168 192 144) delay=0
    ;;
expose)
    # Deformations only, each shape shown twice, ten frames a second: the frames after the window
    # is uncovered change only some of the figure's pixels.
    setting_args Quality=40 Zoom=70 LifeTimeOneFig=100 CountStepMorphing=0
    area=(96 72 448 336) delay=100000
    ;;
*) fail "no case $2" ;;
esac

probe_window 640x480
saver_start --window-id "$WINDOW_ID" --start-time "$start" --clock-rate "$fps" --frames "$frames" --delay "$delay" \
    "${SAVER_SETTINGS[@]}"
if [ "$2" = expose ]; then
    sleep 1
    "$XPROBE" window 640x480 >"$LIB_TMP/cover.id" &
    lib_track $!
    wait_until 10 grep -q '^[0-9][0-9]*$' "$LIB_TMP/cover.id" || fail "the helper made no covering window"
    cover=$(head -n 1 "$LIB_TMP/cover.id")
    sleep 0.3
    xdotool windowunmap --sync "$cover" || fail "cannot uncover the saver's window"
    process_alive "$SAVER_PID" || fail "the run ended before the window was uncovered"
fi
expect_exit 60 0

"$RENDER" animate --screen 640x480 --depth 32 --frames "$frames" --start-time "$start" --fps "$fps" \
    --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" \
    || fail "the renderer failed"
last=$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))
"$XPROBE" compare "$WINDOW_ID" "${area[@]:0:2}" "$last" "${area[@]:2:2}" || fail "the window does not hold frame $((frames - 1))"
note "frame $((frames - 1)) shown exactly ($2)"
