#!/bin/bash
# End-to-end runs of taluvex.scr under Wine on Xvfb, one case per call: real keys, pointer moves,
# registry values and screenshots.
# Usage: saver.sh CROSS_BUILD CASE [HOST_RENDER]
source "$(dirname "$0")/lib.sh"
lib_init "$1" "saver-$2"
host_render=${3:-}
scr="$LIB_BUILD/taluvex.scr"
probe="$LIB_BUILD/wineprobe.exe"
main_key=$(product_text TALUVEX_SETTINGS_KEY)
fallback_key=$(product_text TALUVEX_FALLBACK_KEY)
window_class=$(product_text TALUVEX_WINDOW_CLASS)
window_title=$(product_text TALUVEX_WINDOW_TITLE)
screen_w=1024 screen_h=768     # the X screen, and the Wine virtual desktop the mode-changing cases run in
desktop_name=Taluvex-test   # the virtual desktop's name, the start of its window's title
desktop="/desktop=$desktop_name,${screen_w}x${screen_h}" # explorer's argument that opens that desktop
mode_w=640 mode_h=480          # the size of the video modes of Res 2 (32 bits) and Res 6 (16 bits)

# Starts two copies of the saver with ARGS... at the same moment and waits until one has ended:
# WINE_PID is then the one that ended, running the other. TRIAL names the attempt in a failure.
start_two() {
    local trial=$1 one two
    shift
    wine_start "$scr" "$@"
    one=$WINE_PID
    wine_start "$scr" "$@"
    two=$WINE_PID
    wait_until 30 eval '! process_alive "$one" || ! process_alive "$two"' || fail "trial $trial: neither of two $* ended"
    if process_alive "$one"; then
        WINE_PID=$two running=$one
    else
        WINE_PID=$one running=$two
    fi
}

# Starts the saver with ARGS... and waits until its window exists.
start_saver() {
    wine_start "$scr" "$@"
    wait_until 30 wine_run "$probe" find "$window_class" "$window_title" >/dev/null || fail "no saver window"
}

# Takes a shot into SHOT and checks it for the drawing of the area W x H + X + Y: black outside,
# and the figure spread across the area, its points reaching within a tenth of each edge (the
# extreme points themselves may sit on an edge that lighting shades to black, or just past it).
# With SCREEN_W SCREEN_H, the screen is that corner of the X display (a Wine virtual desktop).
# On failure DRAWING_PROBLEM says what is wrong.
DRAWING_PROBLEM=""
drawing_shown() {
    local w=$1 h=$2 x=$3 y=$4 shot=$5 left top width height
    screenshot "$shot" || { DRAWING_PROBLEM="no screenshot"; return 1; }
    if [ $# -ge 7 ]; then
        /usr/bin/convert "$shot" -crop "${6}x${7}+0+0" +repage "$shot" || { DRAWING_PROBLEM="cannot crop"; return 1; }
    fi
    [ "$(outside_max "$shot" "$w" "$h" "$x" "$y")" -eq 0 ] || { DRAWING_PROBLEM="pixels outside the area"; return 1; }
    read -r left top width height <<<"$(drawn_box "$shot" "$w" "$h" "$x" "$y")"
    DRAWING_PROBLEM="the figure's box ${width}x${height}+${left}+${top} does not reach every edge"
    [ "$left" -le $((w / 10)) ] && [ "$top" -le $((h / 10)) ] \
        && [ $((left + width)) -ge $((w - w / 10)) ] && [ $((top + height)) -ge $((h - h / 10)) ]
}

# Waits until the figure is drawn in the AREA "W H X Y" (as draw_area gives it), keeping the shot as
# SHOT; the last shot tried is kept when it never is.
check_drawing() {
    local w h x y shot="$LIB_ARTEFACTS/$2"
    read -r w h x y <<<"$1"
    wait_until 30 drawing_shown "$w" "$h" "$x" "$y" "$shot" "${@:3}" \
        || fail "not drawn in ${w}x${h}+${x}+${y}: $DRAWING_PROBLEM (see $shot)"
    note "drawn in ${w}x${h}+${x}+${y}: $shot"
}

# Waits for the saver to end with code 0 within DEADLINE seconds.
expect_exit_zero() {
    wait_exit "$WINE_PID" "$1" || fail "the saver did not end within $1 s"
    [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
}

# True once the screen differs from the shot in FILE (the render thread is still drawing); a shot
# that cannot be taken or compared is no change (compare says 1 for different, 2 for trouble).
screen_changed() {
    screenshot "$LIB_TMP/now.png" || return 1
    local status=0
    /usr/bin/compare -metric AE "$1" "$LIB_TMP/now.png" null: 2>/dev/null || status=$?
    [ "$status" -eq 1 ]
}

# Waits until two new frames have been drawn, each against a shot taken just before.
await_new_frames() {
    for _ in 1 2; do
        screenshot "$LIB_TMP/before.png" || fail "no screenshot"
        wait_until 10 screen_changed "$LIB_TMP/before.png" || fail "no new frame $*"
    done
}

# Waits until the window manager holds the pointer at X Y (read afresh at every try) and two new
# frames have been drawn.
settle_pointer() {
    local wanted="$1 $2"
    wait_until 10 eval '[ "$(wine_run "$probe" cursorpos | tr -d "\r")" = "$wanted" ]' || fail "pointer not at $1 $2"
    await_new_frames
}

# Waits up to DEADLINE seconds for the saver to end with 0, taking shots of the screen all the while
# it runs and one after: WHAT fails as soon as any of them shows a lit pixel (kept as SHOT).
expect_exit_black() {
    local deadline=$(( $(date +%s%N) + $1 * 1000000000 )) what=$2 shot="$LIB_ARTEFACTS/$3" running=1
    while [ "$running" = 1 ]; do
        process_alive "$WINE_PID" || running=0
        screenshot "$shot" || fail "no screenshot"
        [ "$(region_max "$shot" "$screen_w" "$screen_h" 0 0)" -eq 0 ] || fail "$what drew on the screen (see $shot)"
        [ "$(date +%s%N)" -lt "$deadline" ] || fail "the saver did not end within $1 s"
    done
    expect_exit_zero 1
}

# Starts the saver with ARGS... in the Wine virtual desktop, where it may change the mode.
start_in_desktop() {
    wine_start explorer "$desktop" "$scr" "$@"
}

# The one 5-6-5 value the reference renderer gives every lit pixel of an unlit frame.
reference_colour16() {
    "$host_render" frame --figure 0 --size 64x48 --depth 16 --lighting off --out "$LIB_TMP/reference.raw" \
        || fail "no reference frame"
    local values
    values=$(od -An -tu2 -v "$LIB_TMP/reference.raw" | tr -s ' ' '\n' | grep -v '^0\?$' | sort -u)
    [ "$(echo "$values" | wc -l)" -eq 1 ] || fail "the unlit reference frame has colours: $values"
    echo "$values"
}

# Fails unless every lit pixel of the AREA "W H X Y" of SHOT has the 5-6-5 colour VALUE, to the five
# top bits of each channel (what a 5-5-5 device keeps of it).
expect_colour16() {
    local w h x y value=$3 colour red green blue
    local wanted
    read -r w h x y <<<"$1"
    wanted="$(( value >> 11 )) $(( ((value >> 5) & 63) >> 1 )) $(( value & 31 ))"
    for colour in $(/usr/bin/convert "$2" -crop "${w}x${h}+${x}+${y}" +repage -unique-colors -depth 8 txt:- \
                    | grep -o '#[0-9A-F]\{6\}'); do
        [ "$colour" = "#000000" ] && continue
        red=$((16#${colour:1:2})); green=$((16#${colour:3:2})); blue=$((16#${colour:5:2}))
        [ "$(( red >> 3 )) $(( green >> 3 )) $(( blue >> 3 ))" = "$wanted" ] \
            || fail "a lit pixel is $colour, the frame's 5-6-5 value $(printf '%04x' "$value") is $wanted in 5-bit channels"
    done
}

# Runs the probe with ARGS... inside the virtual desktop, where the saver's windows and mode are.
desktop_probe() {
    wine_run explorer "$desktop" "$probe" "$@" | tr -d '\r'
}

# True when the display is back in the 32-bit mode of the screen's size, the virtual desktop's.
desktop_mode_back() {
    [ "$(desktop_probe mode)" = "$screen_w $screen_h 32" ]
}

# True once no saver window is left in the virtual desktop.
saver_gone() {
    [ "$(desktop_probe exists "$window_class" "$window_title")" = no ]
}

# True while the virtual desktop shows a message box titled ERROR.
box_shown() {
    [ -n "$(desktop_probe box ERROR)" ]
}

# Opens the virtual desktop and keeps it open with a windowless probe, so that the mode read after
# the saver has ended is the mode the saver left, not that of a desktop made afresh.
hold_desktop() {
    wine_cmd explorer "$desktop" "$probe" stay 250 >/dev/null 2>&1 &
    lib_track $!
    # Until it shows, a probe run in the desktop would make the desktop itself and hold its output open.
    wait_until 30 eval 'xdotool search --name "^$desktop_name" >/dev/null 2>&1' || fail "no virtual desktop"
    desktop_mode_back || fail "the virtual desktop is not in $screen_w x $screen_h x 32"
}

# Starts the saver with ARGS... in the virtual desktop beside the fault-injecting ddraw.dll, which
# reads the TALUVEX_DDRAW_* variables the caller exported; it logs to $DDRAW_LOG.
start_with_faulty_ddraw() {
    faulty_ddraw_copy "$scr"
    with_faulty_ddraw wine_start explorer "$desktop" "$FAULTY_PROGRAM" "$@"
}

# Ends a saver that drew at Res 6 in the virtual desktop by INPUT (key, altf4 or focus).
end_by() {
    case "$1" in
    key) send_key space ;;
    altf4) send_key alt+F4 ;;
    focus)
        local saver=$WINE_PID
        wine_start explorer "$desktop" "$probe" window Other
        WINE_PID=$saver
        ;;
    *) fail "no such input $1" ;;
    esac
}

wine_prefix_ready() {
    wine_prefix
    clear_settings
}

case "$2" in
defaults)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" defaults.png
    [ "$(wine_run "$probe" cursor | tr -d '\r')" = hidden ] || fail "the pointer is shown"
    send_key space
    expect_exit_zero 2
    ;;
pointer)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    # The pointer rests where the test starts moving it, as it would under a user's idle hand.
    x=500; y=400
    pointer_to $x $y || fail "the pointer did not reach $x, $y"
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" pointer.png
    settle_pointer $x $y
    for step in "2 0" "0 2" "-2 0" "0 -2" "2 2" "-2 -2"; do
        read -r dx dy <<<"$step"
        x=$((x + dx)); y=$((y + dy))
        pointer_to $x $y || fail "the pointer did not reach $x, $y"
        settle_pointer $x $y
        process_alive "$WINE_PID" || fail "a step of $dx, $dy pixels ended the saver"
    done
    pointer_to $((x + 3)) $y || fail "the pointer did not reach $((x + 3)), $y"
    expect_exit_zero 5
    ;;
focus)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" focus.png
    saver=$WINE_PID
    wine_start "$probe" window Other
    WINE_PID=$saver
    expect_exit_zero 10
    ;;
altf4)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" altf4.png
    send_key alt+F4
    expect_exit_zero 10
    ;;
zoom)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    reg_set "$main_key" Zoom 50
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 50)" zoom50.png
    send_key Escape
    expect_exit_zero 2
    ;;
fallback)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    reg_set "$fallback_key" Zoom 50
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 50)" fallback-only.png
    send_key space
    expect_exit_zero 2
    reg_set "$main_key" Quality 40
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" main-without-zoom.png
    send_key space
    expect_exit_zero 2
    ;;
badres)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    for res in 9 -1; do
        reg_set "$main_key" Res "$res"
        wine_start "$scr" /s
        expect_exit_black 20 "Res $res" "res$res.png"
        [ "$(wine_run "$probe" desktop | tr -d '\r')" = "$screen_w $screen_h 32" ] || fail "Res $res changed the display mode"
    done
    ;;
second)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    start_saver /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" first.png
    first=$WINE_PID
    wine_start "$scr" /s
    expect_exit_zero 20
    process_alive "$first" || fail "the second start ended the first"
    WINE_PID=$first
    send_key space
    expect_exit_zero 2
    ;;
together)
    # Two savers started at the same moment, again and again: each time one ends at once with 0 and
    # the other runs, draws and ends on a key.
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    for trial in 1 2 3 4 5 6 7 8 9 10; do
        start_two "$trial" /s
        expect_exit_zero 5
        WINE_PID=$running
        check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" "together-$trial.png"
        process_alive "$running" || fail "trial $trial: no saver is left running"
        send_key space
        expect_exit_zero 5
        note "trial $trial: one saver ran, the other ended"
    done
    ;;
dialogs)
    # Two settings dialogs started at the same moment, again and again: each time one ends at once
    # with 0 (bringing the other to the front) and the other stays open; a further start then ends
    # at once too, the dialog still open.
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    for trial in 1 2 3 4 5; do
        start_two "$trial" /c
        expect_exit_zero 10
        wait_until 30 wine_run "$probe" find "$window_class" "$window_title" >/dev/null || fail "trial $trial: no dialog"
        wine_start "$scr" /c
        expect_exit_zero 20
        process_alive "$running" || fail "trial $trial: the dialog is gone"
        note "trial $trial: one dialog opened, the other start and a later one ended"
        wineserver -k
        wineserver -w
    done
    ;;
overdialog)
    # The settings dialog is open (its process has the marking window) when the system starts the
    # saver: the saver runs all the same, and ends on a key, the dialog still open behind it.
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    start_saver /c
    dialog=$WINE_PID
    wine_start "$scr" /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" over-dialog.png
    send_key space
    expect_exit_zero 5
    process_alive "$dialog" || fail "the saver ended the settings dialog"
    # A saver running keeps a further dialog from opening: it ends at once.
    wine_start "$scr" /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" before-second-dialog.png
    saver=$WINE_PID
    wine_start "$scr" /c
    expect_exit_zero 20
    process_alive "$saver" || fail "a dialog started under the saver ended it"
    WINE_PID=$saver
    send_key space
    expect_exit_zero 5
    ;;
nomode)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    for args in "/p 1234" "s"; do
        # shellcheck disable=SC2086
        wine_start "$scr" $args
        expect_exit_black 20 "'$args'" nomode.png
    done
    ;;
modes)
    # A Wine virtual desktop lists 320x240 up to 1024x768 at 16 and 32 bits.
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    for entry in "2 $mode_w $mode_h 32" "6 $mode_w $mode_h 16"; do
        read -r res w h _ <<<"$entry"
        reg_set "$main_key" Res "$res"
        wine_start explorer "$desktop" "$scr" /s
        check_drawing "$(draw_area "$w" "$h" 80)" "res$res.png" "$w" "$h"
        send_key space
        expect_exit_zero 10
        wineserver -k; wineserver -w
    done
    ;;
depth16)
    # 1024 x 768 at 16 bits: the drawing area's rows are an odd number of pixels.
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    reg_set "$main_key" Res 8
    start_in_desktop /s
    check_drawing "$(draw_area "$screen_w" "$screen_h" 80)" res8.png "$screen_w" "$screen_h"
    send_key space
    expect_exit_zero 10
    ;;
colours16)
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    colour=$(reference_colour16)
    reg_set "$main_key" On3D 0
    for entry in "8 $screen_w $screen_h" "6 $mode_w $mode_h"; do
        read -r res w h <<<"$entry"
        reg_set "$main_key" Res "$res"
        start_in_desktop /s
        check_drawing "$(draw_area "$w" "$h" 80)" "colours-res$res.png" "$w" "$h"
        expect_colour16 "$(draw_area "$w" "$h" 80)" "$LIB_ARTEFACTS/colours-res$res.png" "$colour"
        note "every lit pixel at Res $res has the colour of $(printf '%04x' "$colour")"
        send_key space
        expect_exit_zero 10
        wineserver -k; wineserver -w
    done
    ;;
openfail)
    # One step of opening the full screen fails: the message with its code, shown once the display
    # is back, then the end with no window left.
    step=$4
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    hold_desktop
    reg_set "$main_key" Res 6
    export TALUVEX_DDRAW_FAIL=$step
    start_with_faulty_ddraw /s
    wait_until 30 box_shown || fail "no message box"
    text=$(desktop_probe box ERROR)
    expected="Direct Draw Init Failed ($(printf '%08x' $((0x88760F00 + step))))"
    [ "$text" = "$expected" ] || fail "the message says '$text', not '$expected'"
    desktop_mode_back || fail "the display mode is not back while the message shows"
    send_key Return
    expect_exit_zero 10
    wait_until 10 saver_gone || fail "the saver is still running"
    ! box_shown || fail "the message box is left"
    desktop_mode_back || fail "the display mode is not back after the failure"
    ;;
exitmode)
    # The saver changed the mode of the virtual desktop; after INPUT ends it the mode is back.
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    hold_desktop
    reg_set "$main_key" Res 6
    start_in_desktop /s
    check_drawing "$(draw_area "$mode_w" "$mode_h" 80)" "exit-$4.png" "$mode_w" "$mode_h"
    [ "$(desktop_probe mode)" = "$mode_w $mode_h 32" ] || fail "the saver did not change the mode"
    end_by "$4"
    expect_exit_zero 10
    wait_until 10 saver_gone || fail "the saver is still running"
    desktop_mode_back || fail "the display mode is not back after $4"
    ;;
stall)
    # The render thread stalls inside a flip; INPUT still ends the process in bounded time, without
    # releasing the surface the thread is inside, and the mode comes back.
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    hold_desktop
    reg_set "$main_key" Res 6
    export TALUVEX_DDRAW_STALL=40
    start_with_faulty_ddraw /s
    wait_until 30 grep -q stalled "$DDRAW_LOG" || fail "the flip never stalled"
    end_by "$4"
    expect_exit_zero 15
    wait_until 15 saver_gone || fail "the saver is still running"
    ! grep -q "released while in use" "$DDRAW_LOG" || fail "a surface was released while the render thread used it"
    # The system gives the mode back once the process has ended, a moment after the window is gone.
    wait_until 10 desktop_mode_back || fail "the display mode is not back after a stalled render thread"
    ;;
lost)
    # The flip chain is lost while the saver runs: it is restored, the frames go on, and the border
    # around the drawing area is black again although the restored surfaces came back white (the
    # drawing's check takes every pixel outside the area).
    xvfb_start "$screen_w" "$screen_h" 24
    wine_prefix_ready
    reg_set "$main_key" Res 6
    export TALUVEX_DDRAW_LOSE=40
    start_with_faulty_ddraw /s
    wait_until 30 grep -q lost "$DDRAW_LOG" || fail "the chain was never lost"
    wait_until 10 grep -q restored "$DDRAW_LOG" || fail "the lost chain was not restored"
    await_new_frames after the chain was restored
    check_drawing "$(draw_area "$mode_w" "$mode_h" 80)" restored.png "$mode_w" "$mode_h"
    send_key space
    expect_exit_zero 10
    ;;
monitors)
    # Two monitors side by side: the saver draws on the primary one and covers the other in black, over
    # a white window that was there; a pointer move over the cover ends the saver like one over its window.
    head_w=800 head_h=600
    other_x=$((head_w + 100)) other_y=100 # the white window on the second head, 200 x 150 as the probe makes it
    second_x=$((head_w + 400)) second_y=300 # where the pointer rests on the second head
    xorg_two_heads_start "$head_w" "$head_h"
    wine_prefix_ready
    [ "$(wine_run "$probe" monitors | tr -d '\r' | tr '\n' ' ')" = "0 0 $head_w $head_h $head_w 0 $head_w $head_h " ] \
        || fail "Wine does not list two monitors: $(wine_run "$probe" monitors)"
    wine_start "$probe" window Other "$other_x" "$other_y"
    other=$WINE_PID
    wait_until 20 eval 'screenshot "$LIB_TMP/other.png" && [ "$(region_max "$LIB_TMP/other.png" 200 150 $other_x $other_y)" -gt 0 ]' \
        || fail "the white window does not show on the second monitor"
    pointer_to "$second_x" "$second_y" || fail "the pointer did not reach the second monitor"
    start_saver /s
    check_drawing "$(draw_area "$head_w" "$head_h" 80)" two-monitors.png
    settle_pointer "$second_x" "$second_y"
    process_alive "$WINE_PID" || fail "the saver ended before the pointer moved"
    pointer_to $((second_x + 3)) "$second_y" || fail "the pointer did not move on the second monitor"
    expect_exit_zero 5
    screenshot "$LIB_ARTEFACTS/after.png"
    [ "$(region_max "$LIB_ARTEFACTS/after.png" 200 150 $other_x $other_y)" -gt 0 ] || fail "the cover stays after the saver ended"
    process_alive "$other" || fail "the other window ended"
    ;;
*)
    fail "unknown case $2"
    ;;
esac
echo "PASS: $2"
