#!/usr/bin/env bash
# Where the settings come from: with Zoom=30 and Quality=20 in the key file, the saver on its own
# (the root window, no daemon's window named) draws the key file's values; on a window it is given,
# the daemon's $XSCREENSAVER_WINDOW (with --root or no placement) or --window-id as the daemon's
# preview passes it, it draws the defaults the settings description shows; the command line's
# values count everywhere. Each frame as the renderer draws those values, pixel for pixel.
# Usage: source.sh BUILD_DIR own|window-id|daemon-root|daemon
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "source-$2"
xvfb_start 320 240 24
printf '[%s]\nZoom=30\nQuality=20\n' "$(product_fact NAME)" >"$(key_file)"

frames=8 start=1700000000 rate=30
run=(--start-time "$start" --clock-rate "$rate" --frames "$frames" --delay 0 --on-color 1)
# case: the values the frame is drawn with, the saver's placement.
case $2 in
own) drawn=(Zoom=30 Quality=20 onColor=1) ;;
window-id | daemon-root | daemon) drawn=(onColor=1) ;;
*) fail "no case $2" ;;
esac
if [ "$2" = own ]; then
    window=$(root_window)
    saver_start --root "${run[@]}"
else
    probe_window 320x240
    window=$WINDOW_ID
    case $2 in
    window-id) saver_start --window-id "$window" "${run[@]}" ;;
    daemon-root) XSCREENSAVER_WINDOW=$window saver_start -root "${run[@]}" ;;
    daemon) XSCREENSAVER_WINDOW=$window saver_start "${run[@]}" ;;
    esac
fi
expect_exit 60 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"

setting_args "${drawn[@]}"
"$RENDER" animate --screen 320x240 --frames $frames --start-time $start --fps $rate --frame-list $((frames - 1)) \
    "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" || fail "the renderer failed"
zoom=$(sed -n 's/.*SettingRange zoom = {\([0-9]*\),.*/\1/p' "$(dirname "$0")/../../settings/settings.h")
[ "$2" = own ] && zoom=30
width=$((320 * zoom / 100)) height=$((240 * zoom / 100))
"$XPROBE" compare "$window" $(((320 - width) / 2)) $(((240 - height) / 2)) \
    "$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))" "$width" "$height" \
    || fail "the window does not hold the frame of ${drawn[*]}"
note "drawn with ${drawn[*]} at zoom $zoom"
