#!/usr/bin/env bash
# taluvex --idle on headless mutter, GNOME's compositor, whose only idle source is its idle monitor on
# the session bus, run as an ordinary user on a bus of its own: no saver before the idle time, the
# saver full screen and drawing after two idle seconds, a key through mutter's remote desktop ends it,
# shown again after two more, not while a player holds the session from idling, and SIGTERM to the watcher ends it with the saver, leaving no process.
# The saver's state is what the program itself says of its connection (WAYLAND_DEBUG): its toplevel
# set full screen, configured at the monitor's size, and the frames it attaches.
# Usage: gnome.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" gnome
mutter_start 1280x720
log=$LIB_TMP/saver.log
key() {
    as_session_user "$LIB_BUILD/tests/remotekey" || fail "mutter took no key"
}
saver_child() {
    pgrep -P "$SAVER_PID" >/dev/null
}
saver_gone() {
    ! saver_child
}
# Since line FROM of the log: a toplevel asked full screen, configured 1280x720, then 10 frames attached.
shown_since() {
    tail -n +"$1" "$log" | awk '
        /xdg_toplevel@[0-9]+\.set_fullscreen\(/ { asked = 1 }
        asked && /xdg_toplevel@[0-9]+\.configure\(1280, 720,/ { sized = 1 }
        sized && /-> wl_surface@[0-9]+\.attach\(wl_buffer@/ { frames++ }
        END { exit !(frames >= 10) }'
}
key
exec_as_session_user WAYLAND_DEBUG=1 "$TALUVEX" --idle 2 --quality 30 >"$log" 2>&1 &
SAVER_PID=$!
lib_track "$SAVER_PID"
wait_until 1 saver_child && fail "the saver is shown before the idle time"
for round in 1 2; do
    from=$(($(wc -l <"$log") + 1))
    wait_until 20 shown_since "$from" || fail "round $round: no saver shown after idle: $(grep -v '^\[' "$log" | tail -n 20)"
    key
    wait_until 5 saver_gone || fail "round $round: a key did not end the saver"
    process_alive "$SAVER_PID" || fail "round $round: the watcher ended with the saver: $(grep -v '^\[' "$log")"
done
# A player's hold on idling (GNOME's session manager, here a stand-in) keeps the saver off; when
# the hold goes, the session having been idle all along, the saver starts at once.
exec_as_session_user "$LIB_BUILD/tests/fakesession" >"$LIB_TMP/session.log" 2>&1 &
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
saver=$(pgrep -P "$SAVER_PID")
kill -TERM "$SAVER_PID"
expect_exit 10 0
wait_until 5 eval '! process_alive "$saver"' || fail "the saver outlived its watcher"
! grep -v '^\[' "$log" | grep -q . || fail "the watcher or the saver said something: $(grep -v '^\[' "$log")"
note "shown after idle, ended by a key through the remote desktop, shown again; SIGTERM left no process"
