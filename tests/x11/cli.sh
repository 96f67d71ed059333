#!/usr/bin/env bash
# The saver's command line as a user meets it. requests: --version prints the name and version and
# ends with 0, --help lists the options and says when the key file is not read, and each bad command
# line gets one line on standard error naming what is wrong and status 2, before any display is
# opened; a display system asked for by name with none there is named, with status 1, and so are
# both when neither is there; --idle on X points to xscreensaver. display:
# -display / --display=NAME pick the display whatever $DISPLAY says, values after '=' work as values
# after a blank, a session naming a Wayland compositor that is not there still gets its own window
# on X, and a display that cannot be opened is named, with status 1.
# Usage: cli.sh BUILD_DIR requests|display
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "cli-$2"
version=$(product_fact VERSION)
program=$(product_fact PROGRAM)

# Runs the saver with ARGS; sets STATUS, and OUT and ERR to what it wrote.
run() {
    "$TALUVEX" "$@" >"$LIB_TMP/out" 2>"$LIB_TMP/err"
    STATUS=$?
    OUT=$(cat "$LIB_TMP/out") ERR=$(cat "$LIB_TMP/err")
}

case $2 in
requests)
    unset DISPLAY
    for form in --version -version; do
        run $form
        [ "$STATUS" = 0 ] && [ "$OUT" = "$program $version" ] && [ -z "$ERR" ] \
            || fail "$form: status $STATUS, '$OUT', '$ERR'"
    done
    run --help
    [ "$STATUS" = 0 ] || fail "--help ended with $STATUS"
    for word in --fps --clock-rate --display --platform --version "key file is not read"; do
        [[ $OUT == *"$word"* ]] || fail "--help does not tell of $word"
    done
    # Each line: what the saver is given | what its one line on standard error says.
    while IFS='|' read -r arguments says; do
        # shellcheck disable=SC2086
        run $arguments
        [ "$STATUS" = 2 ] || fail "'$arguments' ended with $STATUS, not 2: $ERR"
        [ "$(wc -l <"$LIB_TMP/err")" = 1 ] && [[ $ERR == *"$says"* ]] \
            || fail "'$arguments' said '$ERR', not one line with '$says'"
        [ -z "$OUT" ] || fail "'$arguments' printed '$OUT'"
    done <<'CASES'
--bogus|unknown option --bogus
-bogus 5|unknown option -bogus
--qualty=300|unknown option --qualty
--geometry 640x480|--geometry sizes only the window of --window
--root --geometry=640x480|--geometry sizes only
--fps 30|unexpected argument '30'
--fps=1|--fps takes no value
--quality=lots|--quality takes a whole number
--quality|--quality needs a value
--start-time 5|--start-time and --clock-rate go together
--window-id 0|--window-id takes
--platform mir|--platform takes wayland or x11, not 'mir'
--install --uninstall|--install and --uninstall go one at a time
CASES
    # A display system asked for by name with no compositor there: one line naming it and status 1.
    export XDG_RUNTIME_DIR="$LIB_TMP" WAYLAND_DISPLAY=taluvex-none
    run --platform wayland
    [ "$STATUS" = 1 ] && [ "$ERR" = "$program: cannot connect to the Wayland compositor taluvex-none" ] \
        || fail "--platform wayland: status $STATUS, '$ERR'"    # Left to choose, with neither display there: both named, in one line, also where there is no
    # runtime folder to find a compositor in (where libwayland would say so itself).
    neither="$program: cannot connect to the Wayland compositor taluvex-none nor open the X display :31998"
    DISPLAY=:31998 run --quality 20
    [ "$STATUS" = 1 ] && [ "$ERR" = "$neither" ] || fail "neither display: status $STATUS, '$ERR'"
    (unset XDG_RUNTIME_DIR && DISPLAY=:31998 run --quality 20 && [ "$ERR" = "$neither" ]) \
        || fail "neither display and no runtime folder: '$(cat "$LIB_TMP/err")'"
    # The watcher on X points to xscreensaver.
    (unset WAYLAND_DISPLAY && DISPLAY=:31998 run --idle 60 && [ "$STATUS" = 1 ] \
        && [[ $ERR == *"cannot connect to the compositor wayland-0; on X, xscreensaver's daemon shows it after idle"* ]]) \
        || fail "--idle on X: '$(cat "$LIB_TMP/err")'"
    ;;
display)
    xvfb_start 640 480 24
    shown=$DISPLAY
    probe_window 320x240
    # The drawing area of 320x240 at zoom 50: 160x120 at 80, 60.
    for form in "-display $shown" "--display=$shown"; do
        # shellcheck disable=SC2086
        DISPLAY=:31999 "$TALUVEX" $form --window-id="$WINDOW_ID" --zoom=50 -quality=20 --frames=4 --delay=0 \
            >"$LIB_TMP/run.log" 2>&1 || fail "$form: $(cat "$LIB_TMP/run.log")"
        "$XPROBE" area "$WINDOW_ID" 80 60 160 120 >"$LIB_TMP/area.log" \
            || fail "$form: not the figure in a 160x120 area: $(cat "$LIB_TMP/area.log")"
    done
    # A session that names a compositor that is not there: the saver's own window goes to X.
    DISPLAY=$shown XDG_RUNTIME_DIR="$LIB_TMP" WAYLAND_DISPLAY=wayland-9 run --window --geometry 320x240 --frames 2 --delay 0
    [ "$STATUS" = 0 ] || fail "its own window with WAYLAND_DISPLAY set: status $STATUS, '$ERR'"
    DISPLAY=$shown run --display :31999 --window-id "$WINDOW_ID"
    [ "$STATUS" = 1 ] && [[ $ERR == *"cannot open the X display :31999"* ]] \
        || fail "an unreachable display: status $STATUS, '$ERR'"
    ;;
*) fail "no case $2" ;;
esac
