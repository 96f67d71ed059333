#!/usr/bin/env bash
# scripts/run.sh as a user meets it, run from the source tree (so it sets up and builds build/host or
# build/web there first, a no-op when they are current):
#   help     on a display, --help prints the saver's usage and no line about a saver starting
#   window   on a display, --window says it opens a window and the saver runs in one
#   display  with a display that cannot be reached, it names it, names what it leaves out, and the
#            demo's frames take the settings, start time and clock rate given to it
#   requests with no display, --version, --help, --save and --install go to the saver, no demo drawn
#   port     --web on a busy port names it in one line and serves the page on the next free one,
#            with no word from the build on the way
# Usage: run_test.sh BUILD_DIR CASE
set -u
source "$(dirname "$0")/../x11/lib.sh"
x11_init "$1" "run.$2"
run="$LIB_SOURCE/scripts/run.sh"

case "$2" in
help)
    xvfb_start 640 480 24
    bash "$run" --help >"$LIB_TMP/run.log" 2>&1 || fail "run.sh --help failed: $(cat "$LIB_TMP/run.log")"
    grep -q '^usage: taluvex' "$LIB_TMP/run.log" || fail "no usage: $(cat "$LIB_TMP/run.log")"
    ! grep -q 'run: the native saver' "$LIB_TMP/run.log" || fail "--help is announced as a saver run: $(cat "$LIB_TMP/run.log")"
    ;;
window)
    xvfb_start 640 480 24
    bash "$run" --window --geometry 320x200 --frames 180 >"$LIB_TMP/run.log" 2>&1 &
    runner=$!
    lib_track "$runner"
    wait_window Taluvex 60 || fail "no saver window: $(cat "$LIB_TMP/run.log")"
    xdotool getwindowgeometry "$WINDOW_ID" | grep -q 'Geometry: 320x200' || fail "the window is not 320x200"
    wait_exit "$runner" 60 || fail "run.sh --window --frames 180 still runs: $(cat "$LIB_TMP/run.log")"
    [ "$EXIT_CODE" = 0 ] || fail "run.sh --window ended with $EXIT_CODE: $(cat "$LIB_TMP/run.log")"
    grep -qx 'run: the native saver in a window (a key or closing the window ends it)' "$LIB_TMP/run.log" \
        || fail "no word of a window: $(cat "$LIB_TMP/run.log")"
    ! grep -q 'full screen' "$LIB_TMP/run.log" || fail "a window run is announced full screen: $(cat "$LIB_TMP/run.log")"
    ;;
display)
    number=900
    while [ -e "/tmp/.X11-unix/X$number" ] || [ -e "/tmp/.X$number-lock" ]; do
        number=$((number + 1))
    done
    settings=(--quality 300 --on-color=1 --life-time-one-fig 20 --count-step-morphing 40)
    DISPLAY=":$number" bash "$run" --window "${settings[@]}" --start-time 1700000000 --clock-rate 25 \
        >"$LIB_TMP/run.log" 2>&1 || fail "run.sh without a display failed: $(cat "$LIB_TMP/run.log")"
    grep -qx "run: the X display :$number cannot be reached, so the renderer draws a demo animation instead" \
        "$LIB_TMP/run.log" || fail "the display is not named: $(cat "$LIB_TMP/run.log")"
    grep -qx "run: left out of the demo, which has no use for them: --window" "$LIB_TMP/run.log" \
        || fail "--window is not named as left out: $(cat "$LIB_TMP/run.log")"
    demo="$LIB_SOURCE/build/demo"
    "$RENDER" animate --screen 800x600 --frames 240 --frame-list 239 --start-time 1700000000 --fps 25 \
        --set Quality=300 --set onColor=1 --set LifeTimeOneFig=20 --set CountStepMorphing=40 --out "$LIB_TMP/expected" \
        || fail "the renderer failed"
    cmp -s "$demo/frame-000239.png" "$LIB_TMP/expected/frame-000239.png" \
        || fail "the demo's last frame is not the one of the settings given to run.sh"
    DISPLAY='' bash "$run" >"$LIB_TMP/unset.log" 2>&1 || fail "run.sh with DISPLAY empty failed: $(cat "$LIB_TMP/unset.log")"
    grep -qx "run: no X display (DISPLAY is not set), so the renderer draws a demo animation instead" "$LIB_TMP/unset.log" \
        || fail "an empty DISPLAY is not told: $(cat "$LIB_TMP/unset.log")"
    ;;
requests)
    unset DISPLAY
    version=$(product_fact VERSION)
    bash "$run" --version >"$LIB_TMP/run.log" 2>&1 || fail "run.sh --version failed: $(cat "$LIB_TMP/run.log")"
    [ "$(grep -v '^run: building' "$LIB_TMP/run.log")" = "taluvex $version" ] || fail "--version: $(cat "$LIB_TMP/run.log")"
    bash "$run" -help >"$LIB_TMP/run.log" 2>&1 || fail "run.sh -help failed: $(cat "$LIB_TMP/run.log")"
    grep -q '^usage: taluvex' "$LIB_TMP/run.log" || fail "-help printed no usage: $(cat "$LIB_TMP/run.log")"
    bash "$run" --quality 300 --save >"$LIB_TMP/run.log" 2>&1 || fail "run.sh --save failed: $(cat "$LIB_TMP/run.log")"
    grep -qx 'Quality=300' "$(key_file)" || fail "--save wrote no Quality=300: $(cat "$LIB_TMP/run.log")"
    mkdir "$LIB_TMP/home"
    HOME="$LIB_TMP/home" bash "$run" --install >"$LIB_TMP/run.log" 2>&1 || fail "run.sh --install failed: $(cat "$LIB_TMP/run.log")"
    grep -q 'taluvex --root' "$LIB_TMP/home/.xscreensaver" || fail "--install listed no taluvex: $(cat "$LIB_TMP/run.log")"
    ! grep -q 'demo' "$LIB_TMP/run.log" || fail "a demo was drawn: $(cat "$LIB_TMP/run.log")"
    ;;
port)
    # A port of our own kept busy.
    python3 -c 'import socket, sys, time
s = socket.socket(); s.bind(("127.0.0.1", 0)); s.listen(); print(s.getsockname()[1], flush=True); time.sleep(600)' \
        >"$LIB_TMP/busy.port" &
    lib_track $!
    wait_until 10 grep -q '^[0-9][0-9]*$' "$LIB_TMP/busy.port" || fail "no busy port"
    busy=$(head -n 1 "$LIB_TMP/busy.port")
    bash "$run" --web "$busy" >"$LIB_TMP/run.log" 2>&1 &
    lib_track $!
    serving() { grep -q '^run: Taluvex in the browser at ' "$LIB_TMP/run.log"; }
    wait_until 120 serving || fail "run.sh --web serves nothing: $(cat "$LIB_TMP/run.log")"
    grep -qx "run: port $busy is in use, trying $((busy + 1))" "$LIB_TMP/run.log" \
        || fail "the busy port is not named: $(cat "$LIB_TMP/run.log")"
    [ "$(grep -c 'in use' "$LIB_TMP/run.log")" -eq "$(grep -c '^run: port' "$LIB_TMP/run.log")" ] || fail "$(cat "$LIB_TMP/run.log")"
    url=$(sed -n 's/^run: Taluvex in the browser at \(http[^ ]*\) .*/\1/p' "$LIB_TMP/run.log")
    [ "$url" != "http://127.0.0.1:$busy/" ] || fail "it claims the busy port"
    python3 -c 'import sys, urllib.request; sys.exit(b"createTaluvex" not in urllib.request.urlopen(sys.argv[1]).read())' "$url" \
        || fail "$url does not serve the page"
    ! grep -q Traceback "$LIB_TMP/run.log" || fail "a traceback: $(cat "$LIB_TMP/run.log")"
    ! grep -q '^configure:' "$LIB_TMP/run.log" || fail "the build's configure line is shown: $(cat "$LIB_TMP/run.log")"
    ;;
*)
    fail "unknown case $2"
    ;;
esac
