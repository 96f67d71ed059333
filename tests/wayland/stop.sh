#!/usr/bin/env bash
# What ends the saver on sway besides a key, each with status 0 and nothing said: SIGTERM, SIGINT
# and SIGHUP while it draws and while it keeps the last of its frames, a close from the compositor
# (sway's kill of its view), and the loss of the keyboard's focus (wtype's keyboard, the seat's
# only one, comes with the focus on the saver and takes it away as it goes, no key pressed).
# Usage: stop.sh BUILD_DIR TERM|INT|HUP|close|focus
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "stop-$2"
sway_start 640x480
for budget in none 20; do
    frames=()
    [ "$budget" = none ] || frames=(--frames "$budget" --delay 0)
    : >"$LIB_TMP/saver.log"
    saver_start "${frames[@]}" --quality 20
    wait_until 20 tree_has_saver || fail "no saver view: $(cat "$LIB_TMP/saver.log")"
    if [ "$budget" != none ]; then
        wait_until 10 output_is HEADLESS-1 "$LIB_TMP/a.png" "$LIB_TMP/a.png" || fail "cannot grab"
    fi
    case $2 in
    close) swaymsg "[app_id=$(product_fact PROGRAM)] kill" >/dev/null || fail "sway did not kill the view" ;;
    focus) wtype -s 300 || fail "wtype failed" ;;
    *) kill -"$2" "$SAVER_PID" ;;
    esac
    expect_exit 10 0
    [ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
done
note "$2 ended the saver with status 0 while it drew and while it kept its last frame"
