#!/bin/bash
# End-to-end runs of taluvex.scr under Wine on Xvfb, one case per call: real keys, pointer moves,
# registry values and screenshots.
# Usage: saver.sh CROSS_BUILD CASE
source "$(dirname "$0")/lib.sh"
lib_init "$1" "saver-$2"
scr="$LIB_BUILD/taluvex.scr"
probe="$LIB_BUILD/wineprobe.exe"
main_key='Software\Brisendo Software\Taluvex'
fallback_key='Software\Taluvex'

# Starts the saver with ARGS... and waits until its window exists.
start_saver() {
    wine_start "$scr" "$@"
    wait_until 30 wine_run "$probe" find Taluvex Taluvex >/dev/null || fail "no saver window"
}

# True when SHOT holds a point of the figure inside the area W x H + X + Y.
area_drawn() {
    screenshot "$LIB_TMP/poll.png" && [ "$(region_max "$LIB_TMP/poll.png" "$@")" -gt 0 ]
}

# Waits until the figure shows in the area W x H + X + Y, then checks the shot SHOT: black outside,
# points within 3 pixels of each of the four edges of the area.
check_drawing() {
    local w=$1 h=$2 x=$3 y=$4 shot="$LIB_ARTEFACTS/$5"
    wait_until 30 area_drawn "$w" "$h" "$x" "$y" || fail "nothing drawn in ${w}x${h}+${x}+${y}"
    screenshot "$shot"
    [ "$(outside_max "$shot" "$w" "$h" "$x" "$y")" -eq 0 ] || fail "pixels outside ${w}x${h}+${x}+${y} in $shot"
    [ "$(region_max "$shot" 3 "$h" "$x" "$y")" -gt 0 ] || fail "no point at the left edge"
    [ "$(region_max "$shot" 3 "$h" $((x + w - 3)) "$y")" -gt 0 ] || fail "no point at the right edge"
    [ "$(region_max "$shot" "$w" 3 "$x" "$y")" -gt 0 ] || fail "no point at the top edge"
    [ "$(region_max "$shot" "$w" 3 "$x" $((y + h - 3)))" -gt 0 ] || fail "no point at the bottom edge"
    note "drawn in ${w}x${h}+${x}+${y}: $shot"
}

# Waits for the saver to end with code 0 within DEADLINE seconds.
expect_exit_zero() {
    wait_exit "$WINE_PID" "$1" || fail "the saver did not end within $1 s"
    [ "$EXIT_CODE" -eq 0 ] || fail "exit code $EXIT_CODE"
}

# True once the screen differs from the shot in FILE (the render thread is still drawing).
screen_changed() {
    screenshot "$LIB_TMP/now.png" && ! /usr/bin/compare -metric AE "$1" "$LIB_TMP/now.png" null: 2>/dev/null
}

# Waits until the window manager holds the pointer at X Y and two new frames have been drawn.
settle_pointer() {
    wait_until 10 test "$(wine_run "$probe" cursorpos | tr -d '\r')" = "$1 $2" || fail "pointer not at $1 $2"
    local i
    for i in 1 2; do
        screenshot "$LIB_TMP/before.png"
        wait_until 10 screen_changed "$LIB_TMP/before.png" || fail "no new frame"
    done
}

wine_prefix_ready() {
    wine_prefix
    reg_delete_key "$main_key"
    reg_delete_key "$fallback_key"
}

case "$2" in
defaults)
    xvfb_start 1024 768 24
    wine_prefix_ready
    start_saver /s
    check_drawing 819 614 102 77 defaults.png
    [ "$(wine_run "$probe" cursor | tr -d '\r')" = hidden ] || fail "the pointer is shown"
    send_key space
    expect_exit_zero 2
    ;;
pointer)
    xvfb_start 1024 768 24
    wine_prefix_ready
    start_saver /s
    check_drawing 819 614 102 77 pointer.png
    x=500; y=400
    pointer_to $x $y
    settle_pointer $x $y
    for step in "2 0" "0 2" "-2 0" "0 -2" "2 2" "-2 -2"; do
        read -r dx dy <<<"$step"
        x=$((x + dx)); y=$((y + dy))
        pointer_to $x $y
        settle_pointer $x $y
        process_alive "$WINE_PID" || fail "a step of $dx, $dy pixels ended the saver"
    done
    pointer_to $((x + 3)) $y
    expect_exit_zero 5
    ;;
focus)
    xvfb_start 1024 768 24
    wine_prefix_ready
    start_saver /s
    check_drawing 819 614 102 77 focus.png
    saver=$WINE_PID
    wine_start "$probe" window Other
    WINE_PID=$saver
    expect_exit_zero 10
    ;;
altf4)
    xvfb_start 1024 768 24
    wine_prefix_ready
    start_saver /s
    check_drawing 819 614 102 77 altf4.png
    send_key alt+F4
    expect_exit_zero 10
    ;;
zoom)
    xvfb_start 1024 768 24
    wine_prefix_ready
    reg_set "$main_key" Zoom 50
    start_saver /s
    check_drawing 512 384 256 192 zoom50.png
    send_key Escape
    expect_exit_zero 2
    ;;
fallback)
    xvfb_start 1024 768 24
    wine_prefix_ready
    reg_set "$fallback_key" Zoom 50
    start_saver /s
    check_drawing 512 384 256 192 fallback-only.png
    send_key space
    expect_exit_zero 2
    reg_set "$main_key" Quality 40
    start_saver /s
    check_drawing 819 614 102 77 main-without-zoom.png
    send_key space
    expect_exit_zero 2
    ;;
badres)
    xvfb_start 1024 768 24
    wine_prefix_ready
    for res in 9 -1; do
        reg_set "$main_key" Res "$res"
        wine_start "$scr" /s
        expect_exit_zero 20
        screenshot "$LIB_ARTEFACTS/res$res.png"
        [ "$(region_max "$LIB_ARTEFACTS/res$res.png" 1024 768 0 0)" -eq 0 ] || fail "Res $res drew on the screen"
        [ "$(wine_run "$probe" desktop | tr -d '\r')" = "1024 768 32" ] || fail "Res $res changed the display mode"
    done
    ;;
second)
    xvfb_start 1024 768 24
    wine_prefix_ready
    start_saver /s
    check_drawing 819 614 102 77 first.png
    first=$WINE_PID
    wine_start "$scr" /s
    expect_exit_zero 20
    process_alive "$first" || fail "the second start ended the first"
    WINE_PID=$first
    send_key space
    expect_exit_zero 2
    ;;
nomode)
    xvfb_start 1024 768 24
    wine_prefix_ready
    for args in "/p 1234" "s"; do
        # shellcheck disable=SC2086
        wine_start "$scr" $args
        expect_exit_zero 20
        screenshot "$LIB_ARTEFACTS/nomode.png"
        [ "$(region_max "$LIB_ARTEFACTS/nomode.png" 1024 768 0 0)" -eq 0 ] || fail "'$args' drew on the screen"
    done
    ;;
modes)
    # A Wine virtual desktop lists 320x240 up to 1024x768 at 16 and 32 bits.
    xvfb_start 1024 768 24
    wine_prefix_ready
    for entry in "2 640 480 32" "6 640 480 16"; do
        read -r res w h bits <<<"$entry"
        reg_set "$main_key" Res "$res"
        wine_start explorer "/desktop=Taluvex-test,1024x768" "$scr" /s
        aw=$((w * 80 / 100)); ah=$((h * 80 / 100))
        check_drawing "$aw" "$ah" $(((w - aw) / 2)) $(((h - ah) / 2)) "res$res.png"
        send_key space
        expect_exit_zero 10
        wineserver -k; wineserver -w
    done
    ;;
*)
    fail "unknown case $2"
    ;;
esac
echo "PASS: $2"
