#!/usr/bin/env bash
# A window whose size changes gets the loop set up again at the new size: black around the new
# drawing area (Zoom % of the new size, centred), the figure inside it, and no crash down to a 1x1
# window. On a given window with --frames N the run ends after N frames shown in all, the simulated
# clock going on from the whole second it had reached.
# Usage: resize.sh BUILD_DIR window|window-id
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "resize-$2"
xvfb_start 1024 768 24
title=$(product_fact WINDOW_TITLE)

# The drawing area of a W x H window at the zoom in use: "LEFT TOP WIDTH HEIGHT".
area_of() {
    local width=$(($1 * zoom / 100)) height=$(($2 * zoom / 100))
    echo "$((($1 - width) / 2)) $((($2 - height) / 2)) $width $height"
}

resize_to() {
    xdotool windowsize "$WINDOW_ID" "$1" "$2" || fail "cannot resize to $1x$2"
    wait_until 5 sh -c "xwininfo -id $WINDOW_ID | grep -q 'Width: $1\$' && xwininfo -id $WINDOW_ID | grep -q 'Height: $2\$'" \
        || fail "the window did not become $1x$2"
}

case $2 in
window)
    zoom=50
    saver_start --window --geometry 400x300 --quality 20 --zoom "$zoom"
    wait_window "$title" 10 || fail "no saver window: $(cat "$LIB_TMP/saver.log")"
    # shellcheck disable=SC2046
    wait_until 10 "$XPROBE" area "$WINDOW_ID" $(area_of 400 300) || fail "no figure in the first drawing area"
    # Growing moves the area away from where it was, shrinking to 1x1 leaves no area at all.
    for size in "900 700" "1 1" "600 200" "300 500"; do
        # shellcheck disable=SC2086
        resize_to $size
        sleep 0.5
        process_alive "$SAVER_PID" || fail "the saver ended at ${size/ /x}: $(cat "$LIB_TMP/saver.log")"
        [ "$size" = "1 1" ] && continue
        # shellcheck disable=SC2046,SC2086
        wait_until 10 "$XPROBE" area "$WINDOW_ID" $(area_of $size) >"$LIB_TMP/area.log" \
            || fail "not the figure in the drawing area of ${size/ /x}: $(cat "$LIB_TMP/area.log")"
        note "${size/ /x}: $(cat "$LIB_TMP/area.log")"
    done
    xdotool windowfocus --sync "$WINDOW_ID" || fail "cannot focus the window"
    send_key a
    expect_exit 5 0
    ;;
window-id)
    # Frames every quarter second at 2 a simulated second; the saver is held still while the test
    # reads which frame it showed last and resizes the window under it.
    zoom=80 frames=24 start=1700000000 fps=2
    setting_args Quality=20 Zoom=$zoom onColor=1 CountStepMorphing=3 LifeTimeOneFig=1
    probe_window 320x240
    saver_start --window-id "$WINDOW_ID" --start-time "$start" --clock-rate "$fps" --frames "$frames" --delay 250000 \
        "${SAVER_SETTINGS[@]}"
    "$RENDER" animate --screen 320x240 --frames "$frames" --start-time "$start" --fps "$fps" \
        "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/before" || fail "the renderer failed"
    # shellcheck disable=SC2046
    wait_until 20 "$XPROBE" area "$WINDOW_ID" $(area_of 320 240) >/dev/null || fail "no frame shown"
    sleep 1
    # While the saver is stopped nothing may end the test, or the clean-up would wait for it.
    kill -STOP "$SAVER_PID"
    # shellcheck disable=SC2046
    "$XPROBE" match "$WINDOW_ID" $(area_of 320 240) "$LIB_TMP"/before/frame-*.raw >"$LIB_TMP/shown"
    found=$?
    (resize_to 480 360)
    resized=$?
    kill -CONT "$SAVER_PID"
    [ "$found" = 0 ] || fail "the window holds none of the frames before the resize"
    [ "$resized" = 0 ] || fail "the window was not resized"
    expect_exit 30 0
    # Frames shown twice give more than one candidate for the frames shown before the resize.
    matched=""
    while read -r last; do
        before=$((last + 1))
        (( before < frames )) || fail "the run ended before the resize"
        "$RENDER" animate --screen 480x360 --frames $((frames - before)) --start-time $((start + before / fps)) \
            --fps "$fps" --frame-list $((frames - before - 1)) "${RENDER_SETTINGS[@]}" --format raw \
            --out "$LIB_TMP/after-$before" || fail "the renderer failed"
        # shellcheck disable=SC2046
        if "$XPROBE" compare "$WINDOW_ID" $(area_of 480 360 | awk '{print $1, $2}') \
            "$(printf '%s/after-%d/frame-%06d.raw' "$LIB_TMP" "$before" $((frames - before - 1)))" \
            $(area_of 480 360 | awk '{print $3, $4}'); then
            matched=$before
        fi
    done <"$LIB_TMP/shown"
    [ -n "$matched" ] || fail "after $(tr '\n' ' ' <"$LIB_TMP/shown")frames, the window does not hold the last of $frames in all"
    note "$matched frames at 320x240, then $((frames - matched)) at 480x360"
    expect_no_segment_of "$SAVER_PID"
    ;;
*) fail "no case $2" ;;
esac
