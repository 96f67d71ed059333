#!/usr/bin/env bash
# What the saver sends after the first frames keeps the window exact: a frame whose pixels change
# too densely for points (the changed bands are put instead), frames of so few points that each goes
# as points, the same on a server that never sends
# the completions of shared puts (none is waited for long: 120 frames end well within a minute,
# where a second's wait on each would take two), and a window that another window
# covered and uncovered while the frames went on (the exposed pixels are all sent again, also those
# that did not change, and all around the drawing area is black again, whatever the window's own
# background). Each case ends on the renderer's last frame, pixel for pixel, and an exposure case
# on the renderer's whole screen at its pixel size.
# Usage: show.sh BUILD_DIR dense | lost | sparse | expose [window|root BACKGROUND SIZE ZOOM]
#   window: a window it is given of the pixel value BACKGROUND; root: the root window, its background
#   set to the pixel value BACKGROUND by xsetroot. Without these, a black window at size 1 and zoom 70.
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "show-$2${3:+-$3-$4-$5-$6}"
xvfb_start 1024 768 24

frames=30 start=1700000000 fps=30
case $2 in
dense)
    # 60,000 points a frame on a 192x144 area at 224, 168.
    setting_args Quality=300 Zoom=30 LifeTimeOneFig=3 CountStepMorphing=6
    area=(224 168 192 144) delay=0
    ;;
lost)
    setting_args Quality=300 Zoom=30 LifeTimeOneFig=3 CountStepMorphing=6
    area=(224 168 192 144) delay=0 frames=120
    export LD_PRELOAD="$LIB_BUILD/tests/libnocompletion.so"
    # A preloaded library comes before the sanitizers' runtime in a sanitized build.
    export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}verify_asan_link_order=0"
    ;;
sparse)
    # Few points on the whole window, lit by depth: every frame after the first goes as points, the
    # stores grouped by the engine into one request per shade, the cleared pixels as black.
    setting_args Quality=3 Zoom=100 LifeTimeOneFig=3 CountStepMorphing=6 on3D=1
    area=(0 0 640 480) delay=0
    ;;
expose)
    # Deformations only, each shape shown twice, ten frames a second: the frames after the window
    # is uncovered change only some of the figure's pixels.
    placement=${3:-window} background=${4:-0} size=${5:-1} zoom=${6:-70}
    setting_args Quality=40 Zoom="$zoom" LifeTimeOneFig=100 CountStepMorphing=0
    area=(96 72 448 336) delay=100000
    ;;
*) fail "no case $2" ;;
esac

size_args=()
[ "$2" = expose ] && size_args=(--pixel-size "$size")
if [ "${placement:-window}" = root ]; then
    xsetroot -solid "#${background#0x}" || fail "cannot set the root window's background"
    window=$(root_window) screen=1024x768
    saver_start --root --start-time "$start" --clock-rate "$fps" --frames "$frames" --delay "$delay" \
        "${size_args[@]}" "${SAVER_SETTINGS[@]}"
else
    probe_window 640x480 "${background:-0}"
    window=$WINDOW_ID screen=640x480
    saver_start --window-id "$window" --start-time "$start" --clock-rate "$fps" --frames "$frames" --delay "$delay" \
        "${size_args[@]}" "${SAVER_SETTINGS[@]}"
fi
if [ "$2" = expose ]; then
    # Covered once the saver draws (its drawing area's blocks, black around them), uncovered while
    # it still runs.
    width=${screen%x*} height=${screen#*x}
    frame_w=$((width / size)) frame_h=$((height / size))
    area_w=$((frame_w * zoom / 100)) area_h=$((frame_h * zoom / 100))
    area_x=$(((width - frame_w * size) / 2 + (frame_w - area_w) / 2 * size))
    area_y=$(((height - frame_h * size) / 2 + (frame_h - area_h) / 2 * size))
    wait_until 10 "$XPROBE" area "$window" $area_x $area_y $((area_w * size)) $((area_h * size)) >/dev/null \
        || fail "the saver drew nothing: $(cat "$LIB_TMP/saver.log")"
    "$XPROBE" window "$screen" >"$LIB_TMP/cover.id" &
    lib_track $!
    wait_until 10 grep -q '^[0-9][0-9]*$' "$LIB_TMP/cover.id" || fail "the helper made no covering window"
    cover=$(head -n 1 "$LIB_TMP/cover.id")
    sleep 0.3
    xdotool windowunmap --sync "$cover" || fail "cannot uncover the saver's window"
    process_alive "$SAVER_PID" || fail "the run ended before the window was uncovered"
fi
expect_exit 60 0
unset LD_PRELOAD

if [ "$2" = expose ]; then
    "$RENDER" animate --screen "$screen" --pixel-size "$size" --whole-screen --depth 32 --frames "$frames" \
        --start-time "$start" --fps "$fps" --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw \
        --out "$LIB_TMP/screens" || fail "the renderer failed on the whole screen"
    last=$(printf '%s/screens/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))
    "$XPROBE" compare "$window" 0 0 "$last" "$width" "$height" \
        || fail "the window is not the renderer's whole screen of frame $((frames - 1)) after the exposure"
    note "frame $((frames - 1)) shown exactly over the whole $placement after an exposure (size $size, zoom $zoom)"
    exit 0
fi
"$RENDER" animate --screen 640x480 --depth 32 --frames "$frames" --start-time "$start" --fps "$fps" \
    --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" \
    || fail "the renderer failed"
last=$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))
"$XPROBE" compare "$WINDOW_ID" "${area[@]:0:2}" "$last" "${area[@]:2:2}" || fail "the window does not hold frame $((frames - 1))"
note "frame $((frames - 1)) shown exactly ($2)"
