#!/usr/bin/env bash
# The saver's ordinary window (--window), for trying settings: a key or a close ends it with status
# 0, whether the close is the window manager's request or the window destroyed under it; pointer
# moves and the loss of the focus do not end it.
# Usage: window.sh BUILD_DIR key|delete|destroy|move|focus
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "window-$2"
xvfb_start 1024 768 24
title=$(product_fact WINDOW_TITLE)

pointer_to 200 200 || fail "cannot place the pointer"
saver_start --window --geometry 640x480 --quality 10
wait_window "$title" 10 || fail "no saver window: $(cat "$LIB_TMP/saver.log")"
saver=$WINDOW_ID
geometry=$(xdotool getwindowgeometry "$saver")
echo "$geometry" | grep -q 'Geometry: 640x480' || fail "not a 640x480 window: $geometry"
xdotool windowfocus --sync "$saver" || fail "cannot focus the window"
sleep 0.5

# Ends the saver with a key once the case has shown that it keeps running.
still_then_key() {
    sleep 1
    process_alive "$SAVER_PID" || fail "$1 ended the saver: $(cat "$LIB_TMP/saver.log")"
    xdotool windowfocus --sync "$saver" || fail "cannot focus the window again"
    send_key Escape
}

case $2 in
key) send_key a ;;
delete) "$XPROBE" close "$saver" || fail "cannot send the close request" ;;
destroy) xdotool windowclose "$saver" || fail "cannot destroy the window" ;;
move)
    for position in "300 200" "630 470" "900 700" "100 100"; do
        # shellcheck disable=SC2086
        pointer_to $position || fail "cannot move the pointer"
        sleep 0.2
    done
    still_then_key "moving the pointer"
    ;;
focus)
    probe_window 100x100
    xdotool windowfocus --sync "$WINDOW_ID" || fail "cannot move the focus"
    still_then_key "the loss of the focus"
    ;;
*) fail "no case $2" ;;
esac
expect_exit 5 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
expect_no_segment_of "$SAVER_PID"
