#!/bin/bash
# The Windows backend's showing under Wine: after every flip of the DirectDraw chain the whole screen
# holds exactly the frame in the drawing area and black around it, through showprobe.exe's script of
# frames made to catch a showing that brings too little up to date, at 32 and 16 bits, in an area of
# odd width whose last band of rows is partial and in one that is the whole screen. Then the same
# with the chain lost midway by the test ddraw.dll, and with one flip refused: every frame after the
# one that found the chain lost, or whose flip failed, is exact again.
# Usage: show.sh CROSS_BUILD
source "$(dirname "$0")/lib.sh"
lib_init "$1" show
probe="$LIB_BUILD/showprobe.exe"
screen_w=1024 screen_h=768   # the X screen, and the Wine virtual desktop the probe changes the mode of
desktop_name=Taluvex-show    # the virtual desktop Wine opens for every program of the probe's file name
# Screen width, height and bits, then the drawing area's width and height, centred on the screen.
cases=("640 480 32 517 379" "640 480 16 517 379" "640 480 32 640 480" "1024 768 16 819 614")
lost_cases=("640 480 32 517 379" "640 480 16 517 379")

# Runs PROGRAM ARGS... to its end, its report in the test's output; fails the test unless it ends with 0.
run_probe() {
    wine_run "$@" | tr -d '\r'
    [ "${PIPESTATUS[0]}" -eq 0 ] || fail "$(basename "$1") ${*:2}: the screen was not exactly right (see above)"
}

xvfb_start "$screen_w" "$screen_h" 24
wine_prefix
# A virtual desktop lets Wine change modes (16 bits on the 24-bit Xvfb included) as a display would.
reg_set "Software\\Wine\\AppDefaults\\$(basename "$probe")\\Explorer" Desktop "$desktop_name"
reg_set "Software\\Wine\\Explorer\\Desktops" "$desktop_name" "${screen_w}x${screen_h}"

for entry in "${cases[@]}"; do
    # shellcheck disable=SC2086
    run_probe "$probe" $entry
done

faulty_ddraw_copy "$probe"
for entry in "${lost_cases[@]}"; do
    # shellcheck disable=SC2086
    TALUVEX_DDRAW_LOSE=$(wine_run "$probe" $entry lossflip | tr -d '\r')
    [[ $TALUVEX_DDRAW_LOSE =~ ^[0-9]+$ ]] || fail "$entry: no flip to lose the chain at"
    export TALUVEX_DDRAW_LOSE
    : > "$DDRAW_LOG"
    # shellcheck disable=SC2086
    with_faulty_ddraw run_probe "$FAULTY_PROGRAM" $entry lost
    grep -q lost "$DDRAW_LOG" || fail "$entry: the chain was never lost at flip $TALUVEX_DDRAW_LOSE"
    grep -q restored "$DDRAW_LOG" || fail "$entry: the lost chain was not restored"
    note "$entry: the chain was lost at flip $TALUVEX_DDRAW_LOSE and restored"
done
unset TALUVEX_DDRAW_LOSE
for entry in "${lost_cases[@]}"; do
    # shellcheck disable=SC2086
    TALUVEX_DDRAW_REFUSE=$(wine_run "$probe" $entry refuseflip | tr -d '\r')
    [[ $TALUVEX_DDRAW_REFUSE =~ ^[0-9]+$ ]] || fail "$entry: no flip to refuse"
    export TALUVEX_DDRAW_REFUSE
    : > "$DDRAW_LOG"
    # shellcheck disable=SC2086
    with_faulty_ddraw run_probe "$FAULTY_PROGRAM" $entry refused
    grep -q refused "$DDRAW_LOG" || fail "$entry: flip $TALUVEX_DDRAW_REFUSE was never refused"
    note "$entry: flip $TALUVEX_DDRAW_REFUSE failed without flipping"
done
echo "PASS: show"
