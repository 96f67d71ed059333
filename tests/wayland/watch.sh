#!/usr/bin/env bash
# taluvex --idle on sway, through its idle protocol: no saver before the idle time, the saver full
# screen after two idle seconds, a key ends it, shown again after two more, not while an idle inhibitor
# is active, and SIGTERM to the watcher ends it with the saver it shows, leaving no process (as
# SIGKILL does too).
# Usage: watch.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" watch
sway_start 640x480
title=$(product_fact WINDOW_TITLE)
marker=1700000432 # a start time no other process of the machine has in its command line
saver_shown() {
    swaymsg -t get_tree | tr -d ' \n' | grep -q "\"name\":\"$title\",[^{}]*\"fullscreen_mode\":1"
}
saver_gone() {
    ! pgrep -f -- "--start-time $marker " | grep -vx "$SAVER_PID" >/dev/null && ! saver_shown
}
convert -size 640x480 xc:black "$LIB_TMP/black.png"
lit() {
    grab HEADLESS-1 "$LIB_TMP/shown.png" && ! same_image "$LIB_TMP/shown.png" "$LIB_TMP/black.png"
}
saver_start --idle 2 --start-time "$marker" --clock-rate 30 --quality 30
wait_until 1 saver_shown && fail "the saver is shown before the idle time"
for round in 1 2; do
    wait_until 20 saver_shown || fail "round $round: no saver after idle: $(cat "$LIB_TMP/saver.log")"
    wait_until 20 lit || fail "round $round: the saver shown after idle draws nothing"
    # A key, pressed and let go well within the idle time, its keyboard gone with it.
    wtype -s 500 -P a -s 300 -p a || fail "wtype failed"
    wait_until 5 saver_gone || fail "round $round: a key did not end the saver"
    process_alive "$SAVER_PID" || fail "round $round: the watcher ended with the saver: $(cat "$LIB_TMP/saver.log")"
done
# An idle inhibitor (sway's inhibit_idle on another view, as a player's own would be) keeps the saver
# off; once it goes, the saver follows after the idle time.
player=org.freedesktop.weston.flower
weston-flower >"$LIB_TMP/player.log" 2>&1 &
lib_track $!
player_open() {
    swaymsg -t get_tree | grep -q "\"app_id\": \"$player\""
}
wait_until 10 player_open || fail "no player's view: $(cat "$LIB_TMP/player.log")"
swaymsg "[app_id=$player] inhibit_idle open" >/dev/null || fail "sway took no idle inhibitor"
wtype -s 500 -P a -s 300 -p a || fail "wtype failed"
wait_until 4 saver_shown && fail "the saver is shown while an idle inhibitor is active"
swaymsg "[app_id=$player] inhibit_idle none" >/dev/null || fail "sway kept the idle inhibitor"
wait_until 20 saver_shown || fail "no saver after the inhibitor went"
kill -TERM "$SAVER_PID"
expect_exit 10 0
wait_until 5 saver_gone || fail "the saver outlived its watcher: $(pgrep -af -- "--start-time $marker")"
[ ! -s "$LIB_TMP/saver.log" ] || fail "the watcher or the saver said something: $(cat "$LIB_TMP/saver.log")"
# A watcher killed outright takes the saver it shows with it.
saver_start --idle 1 --start-time "$marker" --clock-rate 30 --quality 30
wait_until 20 saver_shown || fail "no saver from the second watcher: $(cat "$LIB_TMP/saver.log")"
kill -KILL "$SAVER_PID"
wait_until 5 saver_gone || fail "the saver outlived its watcher's SIGKILL: $(pgrep -af -- "--start-time $marker")"
note "shown after idle, ended by a key, shown again, not while inhibited; SIGTERM or SIGKILL to the watcher left no process"
