#!/usr/bin/env bash
# An output of 16384x8192, whose four buffers together pass what one shared-memory pool can hold:
# the saver is shown full screen all the same, draws, and a key ends it with status 0.
# Usage: huge.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" huge
sway_start 16384x8192
saver_shown() {
    swaymsg -t get_tree | tr -d ' \n' | grep -q "\"name\":\"$(product_fact WINDOW_TITLE)\",[^{}]*\"fullscreen_mode\":1,[^{}]*\"visible\":true"
}
saver_start --quality 20 --frames 3 --delay 0
wait_until 60 saver_shown || fail "the saver is not shown: $(cat "$LIB_TMP/saver.log")"
press_key
expect_exit 20 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "shown on a 16384x8192 output and ended by a key"
