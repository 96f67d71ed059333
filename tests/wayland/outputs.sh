#!/usr/bin/env bash
# The picture's output taken away on mutter: three virtual monitors of screen casts of their own
# (each there while its cast runs), the saver's picture on the first announced and black on the
# others; the first one's cast ends, its monitor goes, and the picture moves to the earliest
# announced that remains, the last one black still, the saver running on until SIGTERM ends it.
# Usage: outputs.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" outputs
mutter_start ""
pipewire_start
mutterctl=$(user_program "$LIB_BUILD/tests/mutterctl")
# Each monitor: its cast's session, and a reader that sizes it and keeps its last frames as PNGs in
# the compositor's user's home.
casts=() readers=()
for monitor in 1 2 3; do
    exec_as_session_user "$mutterctl" virtual >"$LIB_TMP/virtual-$monitor" 2>"$LIB_TMP/virtual-$monitor.log" &
    casts+=($!)
    lib_track $!
    wait_until 20 test -s "$LIB_TMP/virtual-$monitor" || fail "no virtual monitor $monitor: $(cat "$LIB_TMP/virtual-$monitor.log")"
    exec_as_session_user gst-launch-1.0 -q pipewiresrc path="$(head -n 1 "$LIB_TMP/virtual-$monitor")" \
        ! video/x-raw,width=320,height=240 ! videoconvert ! pngenc \
        ! multifilesink location="$LIB_TMP/home/monitor-$monitor-%06d.png" max-files=3 \
        >"$LIB_TMP/reader-$monitor.log" 2>&1 &
    readers+=($!)
    lib_track $!
    # The monitor is there once its reader has sized it, as mutter says, before the next one comes.
    monitors_added() {
        [ "$(grep -c 'Added virtual monitor' "$LIB_TMP/mutter.log")" -ge "$1" ]
    }
    wait_until 20 monitors_added "$monitor" || fail "monitor $monitor was not added: $(cat "$LIB_TMP/reader-$monitor.log")"
done
# A monitor's cast sends a frame when something on it changes; each frame's file is numbered.
newest_frame() {
    ls -t "$LIB_TMP/home/monitor-$1"-*.png 2>/dev/null | head -n 1
}
frame_number() {
    local name=${1##*-}
    if [ -z "$1" ]; then
        echo -1
    else
        echo $((10#${name%.png}))
    fi
}
# The frame numbers of the monitors now, for frames_since.
marked=()
mark_frames() {
    local monitor
    for monitor in 1 2 3; do
        marked[monitor]=$(frame_number "$(newest_frame "$monitor")")
    done
}
# True when MONITOR's last frame is lit, and the monitor has sent 10 frames or more since the
# mark (the picture, drawn on it all along); or, for black, its last frame is black however old (a
# monitor whose cast has sent no frame yet has shown nothing but black).
shows() {
    local frame maximum
    frame=$(newest_frame "$1")
    [ -n "$frame" ] || [ "$2" = lit ] || return 0
    [ -n "$frame" ] && { [ "$2" = black ] || (($(frame_number "$frame") - marked[$1] >= 10)); } || return 1
    maximum=$(convert "$frame" -format '%[fx:maxima]' info: 2>/dev/null) || return 1
    if [ "$2" = lit ]; then
        [ "$maximum" != 0 ]
    else
        [ "$maximum" = 0 ]
    fi
}
# The picture on MONITOR alone: lit there and drawn on since the mark, the others that remain black,
# all at one look.
picture_on() {
    local monitor
    shows "$1" lit || return 1
    for monitor in "${@:2}"; do
        shows "$monitor" black || return 1
    done
}
mark_frames
exec_as_session_user "$(user_program "$TALUVEX")" --quality 30 --delay 20000 >"$LIB_TMP/saver.log" 2>&1 &
SAVER_PID=$!
lib_track "$SAVER_PID"
wait_until 30 picture_on 1 2 3 || fail "the picture is not on the first monitor alone: $(cat "$LIB_TMP/saver.log")"
# The first monitor goes with its cast; mutter may show the picture's window on another for a moment
# before the saver moves the picture, so the picture counts once drawn on there again and again.
kill -TERM "${casts[0]}"
wait "${casts[0]}" 2>/dev/null
mark_frames
wait_until 30 picture_on 2 3 || fail "the picture did not move to the second monitor alone: $(cat "$LIB_TMP/saver.log")"
mark_frames
wait_until 30 picture_on 2 3 || fail "the picture did not stay on the second monitor: $(cat "$LIB_TMP/saver.log")"
process_alive "$SAVER_PID" || fail "the saver ended with its output: $(cat "$LIB_TMP/saver.log")"
kill -TERM "$SAVER_PID"
expect_exit 10 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "the picture on the first of three monitors, then on the second once the first went; the third black"
