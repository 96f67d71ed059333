#!/usr/bin/env bash
# The saver full screen on its own: a key, a 3-pixel move and the loss of the focus each end it with
# status 0; moves of 2 pixels and a click with the pointer still do not. Its window asks for the
# full-screen state and hides the pointer. A key ends it at once even while it waits 10 s between
# frames.
# Usage: input.sh BUILD_DIR key|button|move3|move2|focus|look|slow
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "input-$2"
xvfb_start 800 600 24
title=$(product_fact WINDOW_TITLE)

pointer_to 400 300 || fail "cannot place the pointer"
pointer_before=$("$XPROBE" cursor) || fail "cannot read the pointer's image"
pace=()
[ "$2" = slow ] && pace=(--delay 10000000)
saver_start --quality 10 "${pace[@]}"
wait_window "$title" 10 || fail "no saver window: $(cat "$LIB_TMP/saver.log")"
geometry=$(xdotool getwindowgeometry "$WINDOW_ID")
echo "$geometry" | grep -q 'Geometry: 800x600' || fail "the window is not full screen: $geometry"
sleep 1
process_alive "$SAVER_PID" || fail "the saver ended by itself: $(cat "$LIB_TMP/saver.log")"

case $2 in
key | slow) send_key a ;;
button)
    xdotool click 1 && xdotool click 3 || fail "cannot click"
    sleep 1
    process_alive "$SAVER_PID" || fail "a click without motion ended the saver"
    send_key Escape
    ;;
move3) pointer_to 403 300 ;;
focus)
    probe_window 100x100
    xdotool windowfocus --sync "$WINDOW_ID" || fail "cannot move the focus"
    ;;
move2)
    for position in "402 300" "404 302" "404 304" "402 306" "400 304"; do
        # shellcheck disable=SC2086
        pointer_to $position || fail "cannot move the pointer"
        sleep 0.3
    done
    sleep 1
    process_alive "$SAVER_PID" || fail "2-pixel moves ended the saver"
    send_key Escape
    ;;
look)
    state=$(xprop -id "$WINDOW_ID" _NET_WM_STATE)
    echo "$state" | grep -q '_NET_WM_STATE_FULLSCREEN' || fail "no full-screen state: $state"
    pointer=$("$XPROBE" cursor) || fail "cannot read the pointer's image"
    [[ $pointer_before != *", 0 visible" ]] || fail "the pointer was hidden before the saver started"
    [[ $pointer == *", 0 visible" ]] || fail "the pointer shows over the saver: $pointer"
    note "pointer before: $pointer_before; over the saver: $pointer; $state"
    send_key Escape
    ;;
*) fail "no case $2" ;;
esac
expect_exit 5 0
expect_no_segment_of "$SAVER_PID"
