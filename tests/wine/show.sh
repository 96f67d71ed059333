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

# Runs every lost case beside the test ddraw.dll with the fault VARIABLE set to the flip the probe
# names when asked with ASK, then the probe in mode RUN; the fault log must hold each WORD after.
run_with_fault() {
    local variable=$1 ask=$2 run=$3 entry flip word
    shift 3
    for entry in "${lost_cases[@]}"; do
        # shellcheck disable=SC2086
        flip=$(wine_run "$probe" $entry "$ask" | tr -d '\r')
        [[ $flip =~ ^[0-9]+$ ]] || fail "$entry: no flip for $variable"
        export "$variable=$flip"
        : > "$DDRAW_LOG"
        # shellcheck disable=SC2086
        with_faulty_ddraw run_probe "$FAULTY_PROGRAM" $entry "$run"
        for word in "$@"; do
            grep -q "$word" "$DDRAW_LOG" || fail "$entry: the fault log never says '$word' with $variable=$flip"
        done
        note "$entry: $variable=$flip, the log says $*"
    done
    unset "$variable"
}

faulty_ddraw_copy "$probe"
run_with_fault TALUVEX_DDRAW_LOSE lossflip lost lost restored
run_with_fault TALUVEX_DDRAW_REFUSE refuseflip refused refused
echo "PASS: show"
