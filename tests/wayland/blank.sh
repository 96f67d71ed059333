#!/usr/bin/env bash
# taluvex --idle auto on headless mutter with GNOME's blank at 30 s (org.gnome.desktop.session
# idle-delay, through dconf on the session bus) and no time stored: the saver comes after half of
# it, more than 8 s and less than 24 s into the session's idle time, as mutter counts it; told that GNOME now blanks after 10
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
# How long the session has been idle, in milliseconds, as mutter counts it.
idle_time() {
    as_session_user gdbus call --session --dest org.gnome.Mutter.IdleMonitor \
        --object-path /org/gnome/Mutter/IdleMonitor/Core --method org.gnome.Mutter.IdleMonitor.GetIdletime \
        | sed -E 's/^\(uint64 ([0-9]+),\)$/\1/'
}
# A key through the remote desktop, until mutter counts it as input (a new session's first may not be).
fresh() {
    key
    [ "$(idle_time)" -lt 2000 ]
}
gnome_blank 30
wait_until 20 fresh || fail "mutter counts no key as input"
idle_before=$(idle_time)
started=$(date +%s%N)
exec_as_session_user env XDG_CURRENT_DESKTOP=GNOME "$TALUVEX" --idle auto --quality 20 >"$log" 2>&1 &
SAVER_PID=$!
lib_track "$SAVER_PID"
# Idle is counted from the session's last input, before the watcher came; the saver's own surface
# counts as activity to mutter, so the idle time it came at is the one before it plus the wait.
wait_until 30 saver_child || fail "no saver within 30 s: $(cat "$log")"
shown_at=$((idle_before + ($(date +%s%N) - started) / 1000000))
[ "$shown_at" -gt 8000 ] && [ "$shown_at" -lt 24000 ] \
    || fail "the saver came after $shown_at ms of idle, not between 8 and 24 s: $(cat "$log")"
gnome_blank 600
key
wait_until 5 saver_gone || fail "a key did not end the saver"
wait_until 20 saver_child && fail "the saver is shown after the old idle time: $(cat "$log")"
kill -TERM "$SAVER_PID"
expect_exit 10 0
[ ! -s "$log" ] || fail "the watcher or the saver said something: $(cat "$log")"
note "shown after $shown_at ms of idle, half of GNOME's 30 s blank; not in 20 s once GNOME blanked after 600 s"
