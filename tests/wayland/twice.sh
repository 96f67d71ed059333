#!/usr/bin/env bash
# One watcher a session: a second taluvex --idle on the same compositor says that a watcher is
# running and ends with status 1, leaving the first as it was; once the first has ended, another
# takes its place.
# Usage: twice.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" twice
sway_start 640x480
connected() {
    find "/proc/$1/fd" -lname 'socket:*' 2>/dev/null | grep -q .
}
saver_start --idle 60
first=$SAVER_PID
wait_until 10 connected "$first" || fail "the first watcher made no connection: $(cat "$LIB_TMP/saver.log")"
saver_start --idle 60
expect_exit 10 1
grep -qx "taluvex: a watcher is running in this session already (wayland-1)" "$LIB_TMP/saver.log" \
    || fail "the second watcher did not say why: $(cat "$LIB_TMP/saver.log")"
[ "$(wc -l <"$LIB_TMP/saver.log")" = 1 ] || fail "more than one line: $(cat "$LIB_TMP/saver.log")"
process_alive "$first" || fail "the first watcher ended"
kill -TERM "$first"
SAVER_PID=$first
expect_exit 10 0
: >"$LIB_TMP/saver.log"
saver_start --idle 60
wait_until 10 connected "$SAVER_PID" || fail "no watcher after the first ended: $(cat "$LIB_TMP/saver.log")"
kill -TERM "$SAVER_PID"
expect_exit 10 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the last watcher said something: $(cat "$LIB_TMP/saver.log")"
note "a second watcher refused with one line and status 1; another took the first's place once it ended"
