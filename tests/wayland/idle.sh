#!/usr/bin/env bash
# swayidle starts the saver after two idle seconds, as a user's idle set-up would, and a key ends it
# with status 0 while swayidle goes on.
# Usage: idle.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" idle
sway_start 640x480
marker=1700000321 # a start time no other process of the machine has in its command line
saver_running() {
    pgrep -f -- "^$TALUVEX --start-time $marker " >/dev/null
}
swayidle -w timeout 2 "'$TALUVEX' --start-time $marker --clock-rate 30 --quality 30 >>'$LIB_TMP/saver.log' 2>&1; echo \$? >'$LIB_TMP/status'" \
    >"$LIB_TMP/swayidle.log" 2>&1 &
lib_track $!
idle_pid=$!
saver_running && fail "the saver runs before the idle time"
wait_until 20 saver_running || fail "swayidle did not start the saver: $(cat "$LIB_TMP/saver.log" "$LIB_TMP/status" 2>&1)"
lib_track "$(pgrep -f -- "^$TALUVEX --start-time $marker ")"
convert -size 640x480 xc:black "$LIB_TMP/black.png"
lit() {
    grab HEADLESS-1 "$LIB_TMP/shown.png" && ! same_image "$LIB_TMP/shown.png" "$LIB_TMP/black.png"
}
wait_until 20 lit || fail "the saver started after idle shows nothing"
press_key
saver_gone() {
    ! saver_running
}
wait_until 3 saver_gone || fail "a key did not end the saver"
wait_until 10 test -s "$LIB_TMP/status" || fail "no status from the saver"
[ "$(cat "$LIB_TMP/status")" = 0 ] || fail "the saver ended with $(cat "$LIB_TMP/status"): $(cat "$LIB_TMP/saver.log")"
process_alive "$idle_pid" || fail "swayidle ended with the saver"
note "swayidle started the saver after idle; a key ended it with status 0"
