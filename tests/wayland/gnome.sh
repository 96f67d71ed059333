#!/usr/bin/env bash
# taluvex --idle on headless mutter, GNOME's compositor, whose only idle source is its idle monitor on
# the session bus, run as an ordinary user on a bus of its own: no saver before the idle time, the
# saver full screen and drawing after two idle seconds, a key through mutter's remote desktop ends it,
# shown again after two more, not while a player holds the session from idling, and SIGTERM to the
# watcher ends it with the saver, leaving no process. The screen is read back through mutter's
# screen cast and PipeWire: after each idle time it is the renderer's whole screen exactly.
# Usage: gnome.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" gnome
mutter_start 1280x720
cast_start
# What runs as the session's user runs from copies of its own.
saver=$(user_program "$TALUVEX") mutterctl=$(user_program "$LIB_BUILD/tests/mutterctl")
fakesession=$(user_program "$LIB_BUILD/tests/fakesession")
log=$LIB_TMP/saver.log
key() {
    as_session_user "$mutterctl" key || fail "mutter took no key"
}
saver_child() {
    pgrep -P "$SAVER_PID" >/dev/null
}
saver_gone() {
    ! saver_child
}
figure_settings
render_screen 1280x720 1 30 0 "$LIB_TMP/expected.png"
key
exec_as_session_user "$saver" --idle 2 --frames 30 --clock-rate $FPS --start-time $START "${SAVER_SETTINGS[@]}" \
    >"$log" 2>&1 &
SAVER_PID=$!
lib_track "$SAVER_PID"
wait_until 1 saver_child && fail "the saver is shown before the idle time"
for round in 1 2; do
    wait_until 20 saver_child || fail "round $round: no saver after idle: $(cat "$log")"
    wait_until 20 cast_is "$LIB_TMP/expected.png" || fail "round $round: the screen is not the renderer's: $(cat "$log")"
    key
    wait_until 5 saver_gone || fail "round $round: a key did not end the saver"
    wait_until 10 eval '! cast_is "$LIB_TMP/expected.png"' || fail "round $round: the saver's picture stays after it ended"
    process_alive "$SAVER_PID" || fail "round $round: the watcher ended with the saver: $(cat "$log")"
done
# A player's hold on idling (GNOME's session manager, here a stand-in) keeps the saver off; when
# the hold goes, the session having been idle all along, the saver starts at once.
exec_as_session_user "$fakesession" >"$LIB_TMP/session.log" 2>&1 &
session=$!
lib_track "$session"
held() {
    as_session_user gdbus call --session --dest org.gnome.SessionManager --object-path /org/gnome/SessionManager \
        --method org.gnome.SessionManager.IsInhibited 8 2>/dev/null | grep -q true
}
wait_until 10 held || fail "the stand-in session manager is not on the bus: $(cat "$LIB_TMP/session.log")"
key
wait_until 4 saver_child && fail "the saver is shown while the session is held from idling"
kill -USR1 "$session"
wait_until 5 saver_child || fail "no saver once the hold went"
# shellcheck disable=SC2034 # read by the condition wait_until evals below
shown=$(pgrep -P "$SAVER_PID")
kill -TERM "$SAVER_PID"
expect_exit 10 0
wait_until 5 eval '! process_alive "$shown"' || fail "the saver outlived its watcher"
[ ! -s "$log" ] || fail "the watcher or the saver said something: $(cat "$log")"
cp "$LIB_TMP/home/cast.png" "$LIB_ARTEFACTS/cast.png"
note "shown after idle exactly as rendered, ended by a key through the remote desktop, shown again, not while held; SIGTERM left no process"
