#!/usr/bin/env bash
# taluvex --idle on headless mutter with a session manager that takes the question whether the
# session is held from idling and never answers (a stand-in on the session bus): SIGTERM while the
# watcher waits for that answer ends it at once with status 0, and left to wait, the watcher counts
# the silence as no hold and shows the saver soon after the idle time.
# Usage: session.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" session
mutter_start 640x480
exec_as_session_user "$LIB_BUILD/tests/fakesession" silent >"$LIB_TMP/session.log" 2>&1 &
lib_track $!
owned() {
    as_session_user gdbus introspect --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
        >/dev/null 2>&1
}
wait_until 10 owned || fail "the stand-in session manager is not on the bus: $(cat "$LIB_TMP/session.log")"
log=$LIB_TMP/saver.log
# A watch added once the session is idle past its time may wait for the next idle time: a key first.
watcher_start() {
    as_session_user "$LIB_BUILD/tests/mutterctl" key || fail "mutter took no key"
    exec_as_session_user "$TALUVEX" --idle 1 --quality 20 >"$log" 2>&1 &
    SAVER_PID=$!
    lib_track "$SAVER_PID"
}
asked() {
    [ "$(grep -c '^asked$' "$LIB_TMP/session.log")" -ge "$1" ]
}
saver_child() {
    pgrep -P "$SAVER_PID" >/dev/null
}
watcher_start
wait_until 20 asked 1 || fail "the watcher asked nothing after the idle time: $(cat "$log")"
kill -TERM "$SAVER_PID"
expect_exit 5 0
[ ! -s "$log" ] || fail "the watcher said something: $(cat "$log")"
watcher_start
wait_until 20 asked 2 || fail "the second watcher asked nothing after the idle time: $(cat "$log")"
wait_until 10 saver_child || fail "no saver while the session manager is silent: $(cat "$log")"
kill -TERM "$SAVER_PID"
expect_exit 10 0
[ ! -s "$log" ] || fail "the watcher or the saver said something: $(cat "$log")"
note "SIGTERM ended the watcher waiting for a silent session manager; the silence counted as no hold"
