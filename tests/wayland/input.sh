#!/usr/bin/env bash
# Input ends the saver on sway, mutter and KWin with the keyboard, the pointer and the touch screen
# there before it starts, as on every desktop and always under --idle, or made while it runs (sway,
# KWin; mutter's remote desktop makes its devices with a first event, which would be input itself).
# A key, a pointer move of 3 pixels or a touch (not on sway, which makes no touch screen) ends it
# with status 0 and nothing said; a move of 2 pixels does not. The pointer rests at 100,100 before
# the saver starts. The saver is shown full screen, as an overlay layer surface (--layer, sway), by
# the watcher after two idle seconds (--idle), each of these waited for until the screen is the
# renderer's last frame, or drawing at the default pace or at one frame in 10 s (sway). After the
# move of 2 pixels the screen is still exactly the saver's, the pointer hidden over it.
# Usage: input.sh BUILD_DIR sway|mutter|kwin before|after full|layer|idle|drawing|slow key|move3|move2|touch
set -u
source "$(dirname "$0")/lib.sh"
compositor=$2 when=$3 shown=$4 action=$5
wayland_init "$1" "input-$compositor-$when-$shown-$action"
screen=640x480
case $compositor in
sway) sway_start $screen ;;
mutter) mutter_start $screen && cast_start ;;
kwin) kwin_start $screen ;;
*) fail "no compositor $compositor" ;;
esac
input_start $screen
input "move 100,100"
[ "$when" = after ] && input_stop
# The saver is up once the screen is the renderer's last frame but for the pointer's box, where a
# compositor that draws the pointer into its screen (sway) shows it unless the saver hides it.
pointer_box=(-fill black -draw "rectangle 36,36 164,164")
figure_settings
render_screen $screen 1 30 0 "$LIB_TMP/expected.png"
convert "$LIB_TMP/expected.png" "${pointer_box[@]}" "$LIB_TMP/expected-box.png"
shown_but_pointer() {
    screen_shot && convert "$SCREEN_SHOT" "${pointer_box[@]}" "$LIB_TMP/shown-box.png" \
        && same_image "$LIB_TMP/shown-box.png" "$LIB_TMP/expected-box.png"
}
frames=(--frames 30 --clock-rate "$FPS" --start-time "$START" "${SAVER_SETTINGS[@]}")
# The saver runs as the session's user, as on a desktop (mutter's bus, which the watcher reads
# there, takes no other).
session_saver() {
    exec_as_session_user "$TALUVEX" "$@" {INPUT_FD}>&- >>"$LIB_TMP/saver.log" 2>&1 &
    SAVER_PID=$!
    lib_track "$SAVER_PID"
}
case $shown in
full) session_saver "${frames[@]}" ;;
layer) session_saver "${frames[@]}" --layer ;;
idle) session_saver --idle 2 "${frames[@]}" ;;
drawing) session_saver --quality 20 ;;
slow) session_saver --quality 20 --delay 10000000 ;;
*) fail "no way to show the saver: $shown" ;;
esac
case $shown in
drawing | slow) wait_until 20 tree_has_saver || fail "no saver view: $(cat "$LIB_TMP/saver.log")" ;;
*)
    wait_until 30 shown_but_pointer || fail "the screen is not the saver's: $(cat "$LIB_TMP/saver.log")"
    cp "$SCREEN_SHOT" "$LIB_ARTEFACTS/"
    ;;
esac
saver=$SAVER_PID
if [ "$shown" = idle ]; then
    saver=$(pgrep -P "$SAVER_PID") || fail "the watcher shows no saver of its own"
fi
if [ "$when" = after ]; then
    # The devices come to a saver that runs: it takes them as they come, so the input waits, and the
    # pointer's first move, to where it rests, is where the saver first sees it.
    input_start $screen
    input "sleep 500"
    [ "$action" = key ] || [ "$action" = touch ] || input "move 100,100"
fi
# mutter tells a new surface where a resting pointer is only once it moves, and that first position
# is the rule's reference, as the first one is on X: there the hand's move begins with a step of one
# pixel, as a mouse's many small events do.
from=100
[ "$compositor" = mutter ] && [ "$action" != key ] && [ "$action" != touch ] && input "move 101,100" && from=101
began=$(date +%s%N)
case $action in
key) input key ;;
move3) input "move $((from + 3)),100" ;;
move2) input "move $((from + 2)),100" "move $((from + 2)),102" ;;
touch) input "touch 200,200" ;;
*) fail "no action $action" ;;
esac
if [ "$action" = move2 ]; then
    wait_exit "$saver" 1 && fail "a move of 2 pixels ended the saver"
    # Still its own screen exactly, the pointer hidden over it.
    case $shown in
    drawing | slow) ;;
    *) wait_until 10 screen_is "$LIB_TMP/expected.png" || fail "the screen is not the saver's alone: $(compare -metric AE \
        "$SCREEN_SHOT" "$LIB_TMP/expected.png" null: 2>&1) pixels differ" ;;
    esac
    kill -TERM "$SAVER_PID"
    expect_exit 10 0
    [ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
    note "$compositor, devices made $when the saver, $shown: a move of 2 pixels left it running"
    exit 0
fi
wait_until 5 eval '! process_alive "$saver"' || fail "the saver still runs 5 s after the $action"
ended=$((($(date +%s%N) - began) / 1000000))
if [ "$shown" = idle ]; then
    process_alive "$SAVER_PID" || fail "the watcher ended with its saver: $(cat "$LIB_TMP/saver.log")"
    kill -TERM "$SAVER_PID"
fi
expect_exit 10 0
[ ! -s "$LIB_TMP/saver.log" ] || fail "the saver said something: $(cat "$LIB_TMP/saver.log")"
note "$compositor, devices made $when the saver, $shown: the $action ended it in $ended ms"
