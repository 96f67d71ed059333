#!/bin/bash
# End-to-end tests of the settings dialog: the real taluvex.scr under Wine on Xvfb in the Russian
# locale, driven by taluvex-dialog-driver.exe with the messages a user's clicks produce and by real
# X pointer and key input, its effects read back from the prefix's registry and the saver's file by
# wineprobe.exe, which also stands in for the mail and web handlers.
#
# usage: dialog_test.sh CROSS_BUILD CASE [ARGS...]
#   template             the compiled template 112, control by control
#   opens [ARG]          the saver started with ARG (none: empty argument) shows the default dialog
#   spins                every spin steps its own setting; other scroll codes and controls do nothing
#   ok                   brightness at its top, the other controls changed, OK writes all eleven values
#   cancel button|escape changes made, Cancel writes nothing
#   video-mode           modes the display lacks are refused with one warning, entry 0 restored
#   priority STORED SHOWN  a stored PriorityThread puts the trackbar at SHOWN; OK stores SHOWN
#   res STORED           a stored Res outside the list leaves no selection; OK stores -1
#   links                the two link buttons open their addresses with their show commands
#   clicks               real pointer clicks on a spin arrow, a check box and OK

source "$(dirname "${BASH_SOURCE[0]}")/../wine/lib.sh"

CASE=$2
DEADLINE=30 # seconds any one awaited condition may take
SCREEN_W=1024 SCREEN_H=768 # the X screen, whose one mode Wine offers at 32 bits

ARTEFACT_NAME=$(echo "dialog-$CASE${3:+-$3}${TALUVEX_WINE_LOCALE:+-$TALUVEX_WINE_LOCALE}" | tr -c 'A-Za-z0-9\n-' _)
lib_init "$1" "$ARTEFACT_NAME"
SCR="$LIB_BUILD/taluvex.scr"
DRIVER="$LIB_BUILD/tests/dialog/taluvex-dialog-driver.exe"
PROBE="$LIB_BUILD/wineprobe.exe"
SAVER_KEY=$(product_text TALUVEX_SETTINGS_KEY)
[ -f "$SCR" ] || fail "no $SCR: build the Windows target first"
[ -f "$DRIVER" ] || fail "no $DRIVER: build the Windows target first"
[ -f "$PROBE" ] || fail "no $PROBE: build the Windows target first"

# The maker's addresses, from their one definition.
MAIL=$(define_text resources/dialog_ids.h TALUVEX_MAKER_MAIL)
WEB=$(define_text resources/dialog_ids.h TALUVEX_MAKER_WEB)
if [ -z "$MAIL" ] || [ -z "$WEB" ]; then
    fail "no addresses in resources/dialog_ids.h"
fi

# Runs the driver to its end; its output goes to standard output.
drive() {
    wine_run "$DRIVER" "$@"
}

# Runs the Wine test helper to its end; its output goes to standard output.
probe() {
    wine_run "$PROBE" "$@"
}

# Fails unless the text ACTUAL equals EXPECTED, showing the difference.
expect_text() {
    local what=$1 actual=$2 expected=$3
    if [ "$actual" != "$expected" ]; then
        diff <(echo "$expected") <(echo "$actual") | sed 's/^/   /' >&2
        fail "$what (< expected, > actual)"
    fi
}

# Fails unless OUTPUT holds the line LINE.
expect_line() {
    grep -qxF -- "$3" <<<"$2" || fail "$1: no line '$3' in:"$'\n'"$2"
}

# Starts the saver with ARGS and waits until its settings dialog is on screen.
open_dialog() {
    wine_start "$SCR" "$@"
    drive wait "$DEADLINE" || fail "the settings dialog did not open for '$*'"
}

# Presses button ID of the dialog and waits until the saver has ended.
close_with() {
    drive click "$1" || fail "cannot press button $1"
    wait_exit "$WINE_PID" "$DEADLINE" || fail "the saver did not end after button $1"
}

# The value line NAME TYPE LENGTH "DATA" of a stored setting, or nothing.
stored() {
    probe values | grep "^value $1 "
}

# The values the dialog shows for quality, zoom, lifeTimeOneFig, brightness, intensityDeformation,
# countNotReplay and countStepMorphing, after WM_HSCROLL from control ID with CODES.
scroll() {
    drive scroll "$@"
}

# The dialog as the user sees it right after opening with the default settings.
default_state() {
    cat <<EOF
title "    Taluvex v.1.5 - Настройки"
owner-is-saver 1
control 1008 ScrollBar ""
control 1021 ScrollBar ""
control 1024 ScrollBar ""
control 1038 ScrollBar ""
control 1027 ScrollBar ""
control 1030 ScrollBar ""
control 1037 msctls_trackbar32 "Slider1"
control 1031 ComboBox ""
control 1034 Button "Цвет"
control 1028 ScrollBar ""
control 1033 Button "Освещение"
control 1026 Button "$MAIL"
control 1029 Button "$WEB"
control 1 Button "OK"
control 2 Button "Cancel"
control -1 Button ""
control -1 Static "Качество (10-300):"
control -1 Static "Коэффициент уменьшения картинки (10-100%):"
control -1 Static "Число деформаций одной фигуры (0-800):"
control -1 Static "Интенсивность деформации фигуры (1 - 10):"
control 1018 Static "40"
control 1022 Static "80"
control 1023 Static "200"
control 1032 Static "5"
control -1 Static "Видеорежим:"
control -1 Button ""
control -1 Static "Яркость (10 - 250):"
control 1035 Static "250"
control -1 Button ""
control -1 Static "Не повторять последние"
control 1036 Static "5"
control -1 Static "фигур (ы)"
control -1 Static "Низкий"
control -1 Static "Нормальный"
control -1 Static "Высокий"
control -1 Button "Приоритет потока"
control -1 Static "Число шагов морфинга (0-800):"
control 1025 Static "200"
trackbar 2 1 3
list-selection 0
list-item 0 "Текущий видеорежим"
list-item 1 "320 x 240 x 32"
list-item 2 "640 x 480 x 32"
list-item 3 "800 x 600 x 32"
list-item 4 "1024 x 768 x 32"
list-item 5 "320 x 240 x 16"
list-item 6 "640 x 480 x 16"
list-item 7 "800 x 600 x 16"
list-item 8 "1024 x 768 x 16"
check 1033 1
check 1034 0
focus 1008
EOF
}

case_template() {
    local actual
    actual=$(probe template "$(wine_path "$SCR")") || fail "cannot read template 112 of $SCR"
    # Window class names are case-blind and the resource compiler writes them in capitals.
    actual=$(sed -E 's/^(item -?[0-9]+ )"([^"]*)"/\1"\L\2"/' <<<"$actual")
    expect_text "template 112" "$actual" "$(cat <<EOF
language 0419
dialog 80c808c0 00000000 0 0 229 260 menu "" class "" title "    Taluvex v.1.5 - Настройки"
font 8 "MS Sans Serif"
item 1008 SCROLLBAR 50010000 00000000 198 6 20 10 ""
item 1021 SCROLLBAR 50010000 00000000 198 19 20 10 ""
item 1024 SCROLLBAR 50010000 00000000 198 32 20 9 ""
item 1038 SCROLLBAR 50010000 00000000 198 45 20 9 ""
item 1027 SCROLLBAR 50010000 00000000 198 60 20 9 ""
item 1030 SCROLLBAR 50010000 00000000 150 76 20 9 ""
item 1037 "msctls_trackbar32" 50010001 00000000 15 105 198 18 "Slider1"
item 1031 COMBOBOX 50210003 00000000 66 143 93 105 ""
item 1034 BUTTON 50010003 00000000 183 147 33 10 "Цвет"
item 1028 SCROLLBAR 50010000 00000000 105 164 20 9 ""
item 1033 BUTTON 50010003 00000000 162 164 54 10 "Освещение"
item 1026 BUTTON 50018000 00000000 15 215 84 12 "$MAIL"
item 1029 BUTTON 50018000 00000000 123 215 87 12 "$WEB"
item 1 BUTTON 50010001 00000000 42 236 50 14 "OK"
item 2 BUTTON 50010000 00000000 132 236 50 14 "Cancel"
item -1 BUTTON 50000007 00000000 6 0 216 93 ""
item -1 STATIC 50020000 00000000 9 9 89 8 "Качество (10-300):"
item -1 STATIC 5002020c 00000000 9 21 163 8 "Коэффициент уменьшения картинки (10-100%):"
item -1 STATIC 5002020c 00000000 9 34 142 8 "Число деформаций одной фигуры (0-800):"
item -1 STATIC 50020200 00000000 10 62 151 8 "Интенсивность деформации фигуры (1 - 10):"
item 1018 STATIC 5002020c 00000000 177 8 15 8 "Static"
item 1022 STATIC 50020200 00000000 177 20 15 8 "Static"
item 1023 STATIC 50020200 00000000 177 34 18 8 "Static"
item 1032 STATIC 50020200 00000000 177 62 19 8 "Static"
item -1 STATIC 50020200 00000000 9 143 48 15 "Видеорежим:"
item -1 BUTTON 50000007 00000000 6 135 216 48 ""
item -1 STATIC 50020200 00000000 9 167 64 8 "Яркость (10 - 250):"
item 1035 STATIC 50020200 00000000 84 167 19 8 "Static"
item -1 BUTTON 50000007 00000000 6 228 216 26 ""
item -1 STATIC 50020200 00000000 9 76 85 8 "Не повторять последние"
item 1036 STATIC 50020201 00000000 96 76 12 8 "Static"
item -1 STATIC 50020200 00000000 111 76 32 8 "фигур (ы)"
item -1 STATIC 50020200 00000000 12 123 30 9 "Низкий"
item -1 STATIC 50020200 00000000 90 123 48 9 "Нормальный"
item -1 STATIC 50020200 00000000 186 123 30 9 "Высокий"
item -1 BUTTON 50000007 00000000 6 96 216 39 "Приоритет потока"
item -1 STATIC 5002020c 00000000 9 48 107 8 "Число шагов морфинга (0-800):"
item 1025 STATIC 50020200 00000000 178 47 18 8 "Static"
EOF
)"
}

case_opens() {
    clear_settings
    # Wine draws the frame and caption itself, so that the screenshot shows the title.
    wine_cmd reg add 'HKCU\Software\Wine\X11 Driver' /v Decorated /d N /f >/dev/null 2>&1
    open_dialog "$@"
    expect_text "the dialog with the default settings" "$(drive state)" "$(default_state)"
    screenshot "$LIB_ARTEFACTS/dialog.png" || fail "no screenshot"
    local x y w h
    read -r x y w h < <(drive rect 1)
    [ "$(region_max "$LIB_ARTEFACTS/dialog.png" "$w" "$h" "$x" "$y")" != 0 ] || fail "the OK button is not drawn"
    note "screenshot: $LIB_ARTEFACTS/dialog.png"
    close_with 2
    wine_cmd reg delete 'HKCU\Software\Wine\X11 Driver' /v Decorated /f >/dev/null 2>&1
}

case_spins() {
    clear_settings
    open_dialog /c
    local spin codes expected step=0 arguments
    # spin | scroll codes | quality zoom lifeTime brightness deformation notReplay morphing shown afterwards
    while IFS='|' read -r spin codes expected; do
        step=$((step + 1))
        read -r -a arguments <<<"$spin $codes"
        expect_text "step $step: scroll ${arguments[*]}" "$(scroll "${arguments[@]}")" "shown ${expected# }"
    done <<'EOF'
1008 | 1 8 | 45 80 200 250 5 5 200
1008 | 0 8 | 40 80 200 250 5 5 200
1008 | 0 8 | 35 80 200 250 5 5 200
1021 | 1 8 | 35 90 200 250 5 5 200
1021 | 0 8 | 35 80 200 250 5 5 200
1021 | 0 8 | 35 70 200 250 5 5 200
1024 | 1 8 | 35 70 220 250 5 5 200
1024 | 0 8 | 35 70 200 250 5 5 200
1024 | 0 8 | 35 70 180 250 5 5 200
1028 | 1 8 | 35 70 180 250 5 5 200
1028 | 0 8 | 35 70 180 240 5 5 200
1028 | 0 8 | 35 70 180 230 5 5 200
1027 | 1 8 | 35 70 180 230 6 5 200
1027 | 0 8 | 35 70 180 230 5 5 200
1027 | 0 8 | 35 70 180 230 4 5 200
1030 | 1 8 | 35 70 180 230 4 6 200
1030 | 0 8 | 35 70 180 230 4 5 200
1030 | 0 8 | 35 70 180 230 4 4 200
1038 | 1 8 | 35 70 180 230 4 4 220
1038 | 0 8 | 35 70 180 230 4 4 200
1038 | 0 8 | 35 70 180 230 4 4 180
1008 | 2 | 35 70 180 230 4 4 180
1008 | 3 | 35 70 180 230 4 4 180
1008 | 4 | 35 70 180 230 4 4 180
1008 | 5 | 35 70 180 230 4 4 180
1008 | 6 | 35 70 180 230 4 4 180
1008 | 7 | 35 70 180 230 4 4 180
1008 | 8 | 35 70 180 230 4 4 180
1021 | 2 3 4 5 6 7 8 | 35 70 180 230 4 4 180
1024 | 2 3 4 5 6 7 8 | 35 70 180 230 4 4 180
1028 | 2 3 4 5 6 7 8 | 35 70 180 230 4 4 180
1027 | 2 3 4 5 6 7 8 | 35 70 180 230 4 4 180
1030 | 2 3 4 5 6 7 8 | 35 70 180 230 4 4 180
1038 | 2 3 4 5 6 7 8 | 35 70 180 230 4 4 180
1037 | 1 8 | 35 70 180 230 4 4 180
1037 | 0 8 | 35 70 180 230 4 4 180
1034 | 1 8 | 35 70 180 230 4 4 180
1034 | 0 8 | 35 70 180 230 4 4 180
EOF
    close_with 1
    local name text
    while read -r name text; do
        expect_text "stored $name" "$(stored "$name" | cut -d' ' -f 2,5)" "$name \"$text\\x00\""
    done <<'EOF'
Quality 35
Zoom 70
LifeTimeOneFig 180
Brightness 230
IntensityDeformation 4
CountNotReplay 4
CountStepMorphing 180
EOF
}

case_ok() {
    clear_settings
    local trace="$LIB_TMP/trace.log"
    # Wine's registry trace gives the order of the writes, which the registry itself does not keep.
    WINEDEBUG=trace+reg wine_cmd "$SCR" /c >/dev/null 2>"$trace" &
    WINE_PID=$!
    lib_track "$WINE_PID"
    drive wait "$DEADLINE" || fail "the settings dialog did not open"

    expect_text "brightness at 250, right arrow" "$(scroll 1028 1 8)" "shown 40 80 200 250 5 5 200"
    expect_text "brightness at 250, left arrow" "$(scroll 1028 0 8)" "shown 40 80 200 240 5 5 200"
    drive click 1034 >/dev/null
    drive click 1033 >/dev/null
    expect_text "trackbar after the left key" "$(drive key 1037 0x25)" "trackbar 1"
    expect_text "choosing 1024 x 768 x 32" "$(drive select 4 "$DEADLINE")" "returned"
    local state
    state=$(drive state)
    expect_line "colour ticked" "$state" "check 1034 1"
    expect_line "lighting cleared" "$state" "check 1033 0"
    close_with 1

    local writes
    writes=$(sed -n 's/.*:trace:reg:NtSetValueKey ([^,]*,L"\([A-Za-z0-9]*\)",\([0-9]*\),[^,]*,\([0-9]*\)).*/\1 \2 \3/p' "$trace" |
        grep -E '^(Zoom|Quality|LifeTimeOneFig|Brightness|CountNotReplay|IntensityDeformation|CountStepMorphing|PriorityThread|Res|on3D|onColor) ')
    # name, type 1 (REG_SZ), data bytes as UTF-16: twice the characters with their zero.
    expect_text "the writes in order" "$writes" "$(cat <<'EOF'
Zoom 1 6
Quality 1 6
LifeTimeOneFig 1 8
Brightness 1 8
CountNotReplay 1 4
IntensityDeformation 1 4
CountStepMorphing 1 8
PriorityThread 1 4
Res 1 4
on3D 1 4
onColor 1 4
EOF
)"
    expect_text "the stored values" "$(probe values)" "$(cat <<'EOF'
value Brightness 1 4 "240\x00"
value CountNotReplay 1 2 "5\x00"
value CountStepMorphing 1 4 "200\x00"
value IntensityDeformation 1 2 "5\x00"
value LifeTimeOneFig 1 4 "200\x00"
value on3D 1 2 "0\x00"
value onColor 1 2 "1\x00"
value PriorityThread 1 2 "1\x00"
value Quality 1 3 "40\x00"
value Res 1 2 "4\x00"
value Zoom 1 3 "80\x00"
EOF
)"
}

case_cancel() {
    clear_settings
    open_dialog /c
    scroll 1028 0 8 >/dev/null
    scroll 1008 1 8 >/dev/null
    drive click 1034 >/dev/null
    drive key 1037 0x27 >/dev/null
    expect_text "choosing 1024 x 768 x 32" "$(drive select 4 "$DEADLINE")" "returned"
    case $1 in
    button)
        close_with 2
        ;;
    escape)
        send_key Escape
        wait_exit "$WINE_PID" "$DEADLINE" || fail "the saver did not end after Escape"
        ;;
    *)
        fail "no way to cancel called '$1'"
        ;;
    esac
    expect_text "the store after Cancel" "$(probe values)" "no-key"
}

# Chooses list entry INDEX of a mode the display lacks and answers the one warning.
refuse_mode() {
    expect_text "choosing entry $1" "$(drive select "$1" "$DEADLINE")" "box"
    expect_text "the warning for entry $1" "$(drive wait-box "$DEADLINE")" "$(cat <<'EOF'
caption "Внимание!"
text "Данный видеорежим не поддерживается Вашей системой"
button 1
EOF
)"
    expect_text "boxes left after the warning for entry $1" "$(drive dismiss-box "$DEADLINE")" "boxes 0"
    expect_line "selection after refusing entry $1" "$(drive state)" "list-selection 0"
}

case_video_mode() {
    expect_text "the display's modes" "$(probe modes | tr -d '\r' | sort -u)" "$SCREEN_W $SCREEN_H 32"
    clear_settings
    open_dialog /c
    refuse_mode 8
    refuse_mode 1
    expect_text "choosing 1024 x 768 x 32" "$(drive select 4 "$DEADLINE")" "returned"
    expect_line "selection after 1024 x 768 x 32" "$(drive state)" "list-selection 4"
    refuse_mode 5
    close_with 1
    expect_text "stored Res" "$(stored Res)" 'value Res 1 2 "0\x00"'
}

case_priority() {
    clear_settings
    reg_set "$SAVER_KEY" PriorityThread "$1"
    open_dialog /c
    expect_line "trackbar for PriorityThread $1" "$(drive state)" "trackbar $2 1 3"
    close_with 1
    expect_text "stored PriorityThread" "$(stored PriorityThread)" "value PriorityThread 1 2 \"$2\\x00\""
}

case_res() {
    clear_settings
    reg_set "$SAVER_KEY" Res "$1"
    open_dialog /c
    expect_line "selection for Res $1" "$(drive state)" "list-selection -1"
    close_with 1
    expect_text "stored Res" "$(stored Res)" 'value Res 1 3 "-1\x00"'
}

case_links() {
    clear_settings
    local scheme saved="$LIB_TMP/handlers"
    mkdir -p "$saved"
    # The prefix's mail and web handlers stand aside for the probe, which records how it was started.
    for scheme in mailto http; do
        wine_cmd reg export "HKCR\\$scheme" "$(wine_path "$saved/$scheme.reg")" /y >/dev/null 2>&1 ||
            fail "cannot save the $scheme handler"
        wine_cmd reg add "HKCR\\$scheme\\shell\\open\\command" /ve /f \
            /d "\"$(wine_path "$PROBE")\" record \"$(wine_path "$LIB_TMP/$scheme.txt")\" \"%1\"" >/dev/null 2>&1
    done
    open_dialog /c
    drive click 1026 >/dev/null
    drive click 1029 >/dev/null
    wait_until "$DEADLINE" test -s "$LIB_TMP/mailto.txt"
    wait_until "$DEADLINE" test -s "$LIB_TMP/http.txt"
    drive click 2 >/dev/null
    wait_exit "$WINE_PID" "$DEADLINE"
    for scheme in mailto http; do
        wine_cmd reg import "$(wine_path "$saved/$scheme.reg")" >/dev/null 2>&1 ||
            fail "cannot put the $scheme handler back"
    done
    [ -s "$LIB_TMP/mailto.txt" ] || fail "the e-mail link opened nothing"
    [ -s "$LIB_TMP/http.txt" ] || fail "the web link opened nothing"
    expect_line "the e-mail link's address" "$(cat "$LIB_TMP/mailto.txt")" \
        "command \"$(wine_path "$PROBE")\" record \"$(wine_path "$LIB_TMP/mailto.txt")\" \"mailto:$MAIL\""
    expect_line "the e-mail link's show command" "$(cat "$LIB_TMP/mailto.txt")" "show 1"
    expect_line "the web link's address" "$(cat "$LIB_TMP/http.txt")" \
        "command \"$(wine_path "$PROBE")\" record \"$(wine_path "$LIB_TMP/http.txt")\" \"$WEB\""
    expect_line "the web link's show command" "$(cat "$LIB_TMP/http.txt")" "show 0"
}

# Clicks the pointer's first button at the screen point X, Y.
click_at() {
    pointer_to "$1" "$2" || fail "the pointer did not reach $1, $2"
    xdotool click 1
}

# True when the dialog shows brightness as TEXT.
brightness_shown() {
    [ "$(scroll 1028 8 | cut -d' ' -f5)" = "$1" ]
}

# True when the colour box is ticked.
colour_ticked() {
    drive state | grep -qx "check 1034 1"
}

case_clicks() {
    clear_settings
    open_dialog /c
    local x y w h
    read -r x y w h < <(drive rect 1028)
    click_at $((x + h / 2)) $((y + h / 2))
    wait_until "$DEADLINE" brightness_shown 240 || fail "a click on the left arrow did not give 240"
    click_at $((x + w - 1 - h / 2)) $((y + h / 2))
    wait_until "$DEADLINE" brightness_shown 250 || fail "a click on the right arrow did not give 250"
    click_at $((x + h / 2)) $((y + h / 2))
    wait_until "$DEADLINE" brightness_shown 240 || fail "a second click on the left arrow did not give 240"
    read -r x y w h < <(drive rect 1034)
    click_at $((x + h / 2)) $((y + h / 2))
    wait_until "$DEADLINE" colour_ticked || fail "a click on the colour box did not tick it"
    read -r x y w h < <(drive rect 1)
    click_at $((x + w / 2)) $((y + h / 2))
    wait_exit "$WINE_PID" "$DEADLINE" || fail "a click on OK did not end the saver"
    expect_text "stored Brightness" "$(stored Brightness)" 'value Brightness 1 4 "240\x00"'
    expect_text "stored onColor" "$(stored onColor)" 'value onColor 1 2 "1\x00"'
}

xvfb_start "$SCREEN_W" "$SCREEN_H" 24
wine_prefix
shift 2
case $CASE in
template) case_template ;;
opens) case_opens "$@" ;;
spins) case_spins ;;
ok) case_ok ;;
cancel) case_cancel "$@" ;;
video-mode) case_video_mode ;;
priority) case_priority "$@" ;;
res) case_res "$@" ;;
links) case_links ;;
clicks) case_clicks ;;
*) fail "no test case called '$CASE'" ;;
esac
note "passed"
