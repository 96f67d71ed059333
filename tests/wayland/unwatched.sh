#!/usr/bin/env bash
# taluvex --idle where it cannot watch: no compositor, or a compositor with no idle source (weston
# offers no idle protocol, and there is no session bus), or mutter going away under it: each one
# line naming what is missing, status 1, and no process left.
# Usage: unwatched.sh BUILD_DIR none|weston|gone
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "unwatched-$2"
unset DBUS_SESSION_BUS_ADDRESS
case $2 in
none)
    WAYLAND_DISPLAY=wayland-absent saver_start --idle 2
    expect_exit 10 1
    says="cannot connect to the compositor wayland-absent"
    ;;
weston)
    weston_start 640x480
    saver_start --idle 2
    expect_exit 10 1
    says="offers no idle time to watch"
    ;;
gone)
    mutter_start 640x480
    exec_as_session_user "$(user_program "$TALUVEX")" --idle 1 --quality 20 >"$LIB_TMP/saver.log" 2>&1 &
    SAVER_PID=$!
    lib_track "$SAVER_PID"
    # The saver shown, its process id taken as it is found (a busy session may end and show it again).
    saver=""
    saver_child() {
        saver=$(pgrep -P "$SAVER_PID") && [ -n "$saver" ]
    }
    wait_until 20 saver_child || fail "no saver after idle: $(cat "$LIB_TMP/saver.log")"
    kill -TERM "$(cat "$XDG_RUNTIME_DIR/mutter.pid")"
    expect_exit 10 1
    wait_until 5 eval '! process_alive "$saver"' || fail "the saver outlived its watcher"
    says="lost the connection to the Wayland compositor"
    ;;
*) fail "no case $2" ;;
esac
# The saver, losing its compositor too, may say so on its own line, and so may one the watcher
# started again as the compositor went; the watcher says one thing.
grep -q -- "$says" "$LIB_TMP/saver.log" || fail "the watcher did not say '$says': $(cat "$LIB_TMP/saver.log")"
others="^taluvex: lost the connection\|^taluvex: the saver ended\|^taluvex: cannot connect to the Wayland compositor"
[ "$(grep -vc "$others" "$LIB_TMP/saver.log")" -le 1 ] \
    || fail "more than one line: $(cat "$LIB_TMP/saver.log")"
note "$2: '$says', status 1"
