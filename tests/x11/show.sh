#!/usr/bin/env bash
# What the saver sends after the first frames keeps the window exact: a frame whose pixels change
# too densely for points (the changed bands are put instead), and a window that another window
# covered and uncovered while the frames went on (the exposed pixels are all sent again, also those
# that did not change; and a window uncovered between a frame and its repeat, which sends nothing
# of its own, so only the exposure puts the frame back). Each case ends on the renderer's last
# frame, pixel for pixel.
# Usage: show.sh BUILD_DIR dense|expose|repeat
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
repeat)
    # Frame 1 is a deformed shape and frame 2 shows it again, three seconds apart.
    setting_args Quality=40 Zoom=70 LifeTimeOneFig=100 CountStepMorphing=0
    area=(96 72 448 336) delay=3000000 frames=3
    ;;
*) fail "no case $2" ;;
esac

probe_window 640x480
saver_start --window-id "$WINDOW_ID" --start-time "$start" --clock-rate "$fps" --frames "$frames" --delay "$delay" \
    "${SAVER_SETTINGS[@]}"
# Covers the saver's window with a window of white and uncovers it, which leaves the saver's window
# to its black background there.
cover_and_uncover() {
    "$XPROBE" window 640x480 0xffffff >"$LIB_TMP/cover.id" &
    lib_track $!
    wait_until 10 grep -q '^[0-9][0-9]*$' "$LIB_TMP/cover.id" || fail "the helper made no covering window"
    cover=$(head -n 1 "$LIB_TMP/cover.id")
    sleep 0.3
    xdotool windowunmap --sync "$cover" || fail "cannot uncover the saver's window"
    process_alive "$SAVER_PID" || fail "the run ended before the window was uncovered"
}
if [ "$2" = repeat ]; then
    "$RENDER" animate --screen 640x480 --depth 32 --frames 2 --start-time "$start" --fps "$fps" --frame-list 1 \
        "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/first" || fail "the renderer failed"
    first=$(printf '%s/first/frame-%06d.raw' "$LIB_TMP" 1)
    shows_first() {
        "$XPROBE" compare "$WINDOW_ID" "${area[@]:0:2}" "$first" "${area[@]:2:2}" >/dev/null
    }
    wait_until 10 shows_first || fail "the window never showed frame 1"
    cover_and_uncover
fi
if [ "$2" = expose ]; then
    sleep 1
    cover_and_uncover
fi
expect_exit 60 0

"$RENDER" animate --screen 640x480 --depth 32 --frames "$frames" --start-time "$start" --fps "$fps" \
    --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" \
    || fail "the renderer failed"
last=$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))
"$XPROBE" compare "$WINDOW_ID" "${area[@]:0:2}" "$last" "${area[@]:2:2}" || fail "the window does not hold frame $((frames - 1))"
note "frame $((frames - 1)) shown exactly ($2)"
