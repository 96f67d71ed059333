#!/usr/bin/env bash
# On weston the saver is a full-screen toplevel over the whole output, in weston's own scene graph,
# and SIGTERM ends it with status 0 and nothing said.
# Usage: weston.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" weston
weston_start 800x600
title=$(product_fact WINDOW_TITLE)
covers_output() {
    weston-debug scene-graph 2>/dev/null >"$LIB_TMP/scene" &
    local reader=$!
    wait_until 5 grep -q "top-level window '$title'" "$LIB_TMP/scene"
    kill "$reader" 2>/dev/null
    wait "$reader" 2>/dev/null
    grep -A1 "top-level window '$title'" "$LIB_TMP/scene" | grep -q 'position: (0, 0) -> (800, 600)'
}
saver_start --quality 20
wait_until 20 covers_output || fail "no saver toplevel over the output: $(cat "$LIB_TMP/scene") $(cat "$LIB_TMP/saver.log")"
process_alive "$SAVER_PID" || fail "the saver ended: $(cat "$LIB_TMP/saver.log")"
kill -TERM "$SAVER_PID"
expect_exit 10 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "a full-screen toplevel over weston's 800x600 output; SIGTERM ended it with status 0"
