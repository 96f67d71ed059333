#!/usr/bin/env bash
# The saver and the watcher told to end while the compositor does not answer: sway stopped, or a
# socket that takes the connection and never answers. SIGTERM ends either at once with status 0
# and nothing said; left alone, the saver gives up on a silent compositor with one line naming it
# and status 1.
# Usage: hang.sh BUILD_DIR saver|watcher stopped|silent
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "hang-$2-$3"
case $3 in
stopped)
    sway_start 640x480
    compositor=${LIB_PIDS[-1]}
    kill -STOP "$compositor"
    # A stopped process takes no SIGTERM from the clean-up until it goes on.
    trap 'kill -CONT "$compositor" 2>/dev/null; wayland_cleanup' EXIT
    ;;
silent)
    export WAYLAND_DISPLAY=wayland-silent
    python3 -c 'import socket, sys, time
s = socket.socket(socket.AF_UNIX)
s.bind(sys.argv[1])
s.listen(8)
kept = []
while True:
    kept.append(s.accept()[0])' "$XDG_RUNTIME_DIR/$WAYLAND_DISPLAY" &
    lib_track $!
    wait_until 10 socket_ready "$WAYLAND_DISPLAY" || fail "no silent socket"
    ;;
*) fail "no case $3" ;;
esac
arguments=(--quality 20)
[ "$2" = watcher ] && arguments=(--idle 2)
connected() {
    find "/proc/$SAVER_PID/fd" -lname 'socket:*' 2>/dev/null | grep -q .
}
saver_start "${arguments[@]}"
wait_until 10 connected || fail "the $2 made no connection: $(cat "$LIB_TMP/saver.log")"
kill -TERM "$SAVER_PID"
expect_exit 5 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the $2 said something: $(cat "$LIB_TMP/saver.log")"
if [ "$2" = saver ] && [ "$3" = silent ]; then
    saver_start "${arguments[@]}"
    expect_exit 10 1
    grep -qx "taluvex: no answer from the Wayland compositor $WAYLAND_DISPLAY" "$LIB_TMP/saver.log" \
        || fail "the saver did not name the silent compositor: $(cat "$LIB_TMP/saver.log")"
fi
note "$2, compositor $3: SIGTERM ended it with status 0"
