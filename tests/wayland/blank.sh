#!/usr/bin/env bash
# taluvex --idle auto on headless mutter with GNOME's blank at 30 s (org.gnome.desktop.session
# idle-delay, through dconf on the session bus) and no time stored: the saver comes after half of
# it, more than 8 s and less than 24 s into the idle time; told that GNOME now blanks after 10
# minutes, the watcher waits for the time that fits that instead, and shows nothing in the next 20 s.
# Usage: blank.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" blank
mutter_start 640x480
log=$LIB_TMP/saver.log
gnome_blank() {
    as_session_user gsettings set org.gnome.desktop.session idle-delay "$1" \
        && [ "$(as_session_user gsettings get org.gnome.desktop.session idle-delay)" = "uint32 $1" ] \
        || fail "GNOME's idle-delay cannot be set to $1"
}
key() {
    as_session_user "$LIB_BUILD/tests/mutterctl" key || fail "mutter took no key"
}
saver_child() {
    pgrep -P "$SAVER_PID" >/dev/null
}
saver_gone() {
    ! saver_child
}
gnome_blank 30
key
exec_as_session_user env XDG_CURRENT_DESKTOP=GNOME "$TALUVEX" --idle auto --quality 20 >"$log" 2>&1 &
SAVER_PID=$!
lib_track "$SAVER_PID"
wait_until 8 saver_child && fail "the saver is shown before 8 s of idle: $(cat "$log")"
wait_until 16 saver_child || fail "no saver within 24 s of idle: $(cat "$log")"
gnome_blank 600
key
wait_until 5 saver_gone || fail "a key did not end the saver"
wait_until 20 saver_child && fail "the saver is shown after the old idle time: $(cat "$log")"
kill -TERM "$SAVER_PID"
expect_exit 10 0
[ ! -s "$log" ] || fail "the watcher or the saver said something: $(cat "$log")"
note "shown after half of GNOME's 30 s blank, not after it once GNOME blanked after 600 s"
