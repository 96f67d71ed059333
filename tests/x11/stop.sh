#!/usr/bin/env bash
# The saver on the root window ends cleanly on SIGTERM, SIGINT and SIGHUP even in the middle of a
# long frame, leaving no shared memory; a display that goes away ends it with a message, not a crash;
# on a given window, the window destroyed under it ends it quietly with status 0.
# Usage: stop.sh BUILD_DIR TERM|INT|HUP|display|destroy
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "stop-$2"
xvfb_start 1920 1080 24

# The highest stored quality makes frames of about a tenth of a second, drawn back to back, so the
# signal lands inside one.
if [ "$2" = destroy ]; then
    probe_window 1280x720
    saver_start --window-id "$WINDOW_ID" --quality 32767 --delay 0
else
    saver_start --root --quality 32767 --delay 0
fi
sleep 1.5
process_alive "$SAVER_PID" || fail "the saver ended by itself: $(cat "$LIB_TMP/saver.log")"
ipcs -m -p | awk -v pid="$SAVER_PID" '$3 == pid { found = 1 } END { exit !found }' || fail "no shared memory in use"
expect_segments_marked "$SAVER_PID"
if [ "$2" = display ]; then
    kill "$LIB_XVFB_PID"
    wait_exit "$SAVER_PID" 10 || fail "the saver still runs without its display"
    [ "$EXIT_CODE" = 1 ] || fail "the saver ended with $EXIT_CODE, not 1: $(cat "$LIB_TMP/saver.log")"
    grep -q 'lost the connection to the X display' "$LIB_TMP/saver.log" || fail "no message: $(cat "$LIB_TMP/saver.log")"
else
    if [ "$2" = destroy ]; then
        xdotool windowclose "$WINDOW_ID" || fail "cannot destroy the window"
    else
        kill -s "$2" "$SAVER_PID"
    fi
    expect_exit 10 0
    [ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
fi
expect_no_segment_of "$SAVER_PID"
