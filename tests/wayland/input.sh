#!/usr/bin/env bash
# The pointer over the saver on sway, through a virtual pointer: a move of more than 2 pixels ends
# it with status 0, one of 2 does not; a move while it draws, at the default pace and at one frame
# in 10 seconds, ends it within seconds too.
# Usage: input.sh BUILD_DIR move3|move2|move3.drawing|move3.slow
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "input-$2"
sway_start 640x480
case $2 in
move3.drawing) saver_start --quality 20 ;;
move3.slow) saver_start --quality 20 --delay 10000000 ;;
*) saver_start --quality 20 --frames 5 --delay 0 ;;
esac
wait_until 20 tree_has_saver || fail "no saver view: $(cat "$LIB_TMP/saver.log")"
# The pointer is the seat's only one: the saver takes it as it comes, so the first move waits.
pointer() {
    "$LIB_BUILD/tests/wlpointer" 640 480 sleep:500 "$@" || fail "the virtual pointer failed"
}
case $2 in
move3*)
    pointer 100,100 103,100
    expect_exit 5 0
    ;;
move2)
    pointer 100,100 102,100 102,102
    wait_exit "$SAVER_PID" 1 && fail "a move of 2 pixels ended the saver"
    kill -TERM "$SAVER_PID"
    expect_exit 5 0
    ;;
*) fail "no case $2" ;;
esac
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "$2"
