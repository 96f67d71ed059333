#!/usr/bin/env bash
# A key held down as the saver comes, as a key is on a desktop where the user rests a hand on it:
# the focus comes to the saver with the key held, and the key's repeat ends the saver with status 0,
# as it would on X, long before the key is let go.
# Usage: held.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" held
sway_start 640x480
wtype -P a -s 30000 -p a &
lib_track $!
has_keyboard() {
    swaymsg -t get_seats | tr -d ' \n' | grep -q '"capabilities":[23]'
}
wait_until 10 has_keyboard || fail "the seat has no keyboard: $(swaymsg -t get_seats)"
saver_start --quality 20
wait_until 20 tree_has_saver || fail "no saver view: $(cat "$LIB_TMP/saver.log")"
expect_exit 10 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "a key held as the saver came ended it"
