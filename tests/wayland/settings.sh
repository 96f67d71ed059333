#!/usr/bin/env bash
# taluvex --settings on a headless compositor, as a user of sway or GNOME meets it: the keyboard there
# before the window opens, a key file that holds lines we did not write. The window opens (on sway,
# as the view of the application id its desktop entry is named after); its preview, found wherever
# the window put it, is exactly the renderer's whole screen at the preview's size and pixel size; Up
# on the first setting (quality) steps it, and the preview becomes the renderer's at the new quality;
# Enter then saves, the file byte for byte what `taluvex ... --save` writes over the same file for
# the same settings, and ends the window with status 0. Opened again, Up then Escape ends it with
# status 0 and the file, as the user wrote it again, byte for byte as before.
# Usage: settings.sh BUILD_DIR sway|mutter PIXEL_SIZE
set -u
source "$(dirname "$0")/lib.sh"
wayland_init "$1" "settings-$2-$3"
compositor=$2 size=$3
preview=320x240
log=$LIB_TMP/saver.log
[ -x "$LIB_BUILD/tests/findimage" ] || fail "no findimage helper in $LIB_BUILD/tests"

# The window runs as the compositor's user, on its bus where it has one, with the key file in a
# folder of that user's.
export XDG_CONFIG_HOME="$LIB_TMP/home/config"
file=$(key_file)
chown -R "$COMPOSITOR_USER:" "$XDG_CONFIG_HOME"
if [ "$compositor" = sway ]; then
    sway_start 1280x800
    as_window_user() {
        exec_as_compositor_user WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$@"
    }
    # The seat's keyboard, there before the window, as on a desktop.
    as_window_user wtype -s 600000 &
    lib_track $!
    key() {
        as_window_user wtype -s 300 -k "$1" >>"$LIB_TMP/keys.log" 2>&1 &
        lib_track $!
    }
    shot() {
        grab HEADLESS-1 "$LIB_TMP/shot.png"
    }
else
    mutter_start 1280x800
    cast_start
    as_window_user() {
        exec_as_session_user "$@"
    }
    # The seat's keyboard, there before the window, as on a desktop: the remote desktop's.
    input_start 1280x800
    key() {
        case $1 in
            Up) input "key 0xff52" ;;
            Return) input "key 0xff0d" ;;
            Escape) input "key 0xff1b" ;;
        esac
    }
    shot() {
        cast_shot && cp "$LIB_TMP/home/cast.png" "$LIB_TMP/shot.png"
    }
fi
# Under the sanitizers, the toolkit's caches kept until the end are no leak of the window's; the
# suppressions are copied where the window's user may read them, whatever the mode of the clone. The
# leak checker's stop of every thread at the end crashes now and then among GTK's own threads (its
# tracer takes a SIGSEGV), so under the sanitizers the window is checked for all but leaks.
cp "$(dirname "$0")/toolkit.supp" "$LIB_TMP/toolkit.supp"
settings_start() {
    as_window_user XDG_CONFIG_HOME="$XDG_CONFIG_HOME" ASAN_OPTIONS="${ASAN_OPTIONS:-}" \
        LSAN_OPTIONS="detect_leaks=0:suppressions=$LIB_TMP/toolkit.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}" "$TALUVEX" --settings \
        --geometry $preview --frames 30 --clock-rate $FPS --start-time $START --pixel-size "$size" \
        "${SAVER_SETTINGS[@]}" >>"$log" 2>&1 &
    SAVER_PID=$!
    lib_track "$SAVER_PID"
}
# True when the screen shows FILE somewhere, pixel for pixel.
shows() {
    shot && convert "$LIB_TMP/shot.png" "ppm:$LIB_TMP/shot.ppm" && convert "$1" "ppm:$LIB_TMP/wanted.ppm" \
        && "$LIB_BUILD/tests/findimage" "$LIB_TMP/shot.ppm" "$LIB_TMP/wanted.ppm" >"$LIB_TMP/found"
}
# Waits for the preview to be FILE; fails with WHAT.
expect_preview() {
    wait_until 60 shows "$1" || { cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/shot.png"; fail "$2: $(cat "$log")"; }
}
app_shown() {
    swaymsg -t get_tree | grep -q "\"app_id\": \"$(product_fact PROGRAM)-settings\""
}

figure_settings
# Quality's step, as the settings' table gives it.
step=$(sed -n 's/.*SettingRange quality = {[0-9]*, [0-9]*, [0-9]*, \([0-9]*\)}.*/\1/p' "$LIB_SOURCE/settings/settings.h")
[ -n "$step" ] || fail "no quality range in settings.h"
shown_quality=$(printf '%s\n' "${RENDER_SETTINGS[@]}" | sed -n 's/^Quality=//p')
stepped=$((shown_quality + step))
render_screen $preview "$size" 30 0 "$LIB_TMP/opened.png"
RENDER_SETTINGS+=(--set "Quality=$stepped")
render_screen $preview "$size" 30 0 "$LIB_TMP/stepped.png"

# What the user's file holds before: a comment, a group and a key of another program's, a value of ours.
printf '# written by hand\n[Taluvex]\nZoom=50\nSomeoneElse=kept\n\n[Other]\nname=value\n' >"$file"
chown "$COMPOSITOR_USER:" "$file"
cp "$file" "$LIB_TMP/before.conf"

settings_start
if [ "$compositor" = sway ]; then
    wait_until 30 app_shown || fail "no view of $(product_fact PROGRAM)-settings in sway's tree: $(cat "$log")"
fi
expect_preview "$LIB_TMP/opened.png" "the preview is not the renderer's whole screen at $preview, pixel size $size"
note "the preview is the renderer's at $(cat "$LIB_TMP/found")"
cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/opened.png"
key Up
expect_preview "$LIB_TMP/stepped.png" "after Up the preview is not the renderer's at quality $stepped"
key Return
expect_exit 20 0
mkdir -p "$LIB_TMP/reference/$(product_fact PROGRAM)"
cp "$LIB_TMP/before.conf" "$LIB_TMP/reference/$(product_fact PROGRAM)/$(basename "$file")"
XDG_CONFIG_HOME="$LIB_TMP/reference" "$TALUVEX" "${SAVER_SETTINGS[@]}" --quality "$stepped" --pixel-size "$size" \
    --save >>"$LIB_TMP/save.log" 2>&1 || fail "taluvex --save: $(cat "$LIB_TMP/save.log")"
cmp "$file" "$LIB_TMP/reference/$(product_fact PROGRAM)/$(basename "$file")" \
    || fail "Enter saved another file than --save: $(diff "$LIB_TMP/reference/$(product_fact PROGRAM)/$(basename "$file")" "$file")"
note "Up stepped quality to $stepped in the preview; Enter saved what --save saves"

# Again over the file as the user wrote it, which a save would fill with our settings.
cp "$LIB_TMP/before.conf" "$file"
settings_start
expect_preview "$LIB_TMP/opened.png" "opened again, the preview is not the renderer's"
key Up
expect_preview "$LIB_TMP/stepped.png" "opened again, Up did not step quality"
key Escape
expect_exit 20 0
cmp "$file" "$LIB_TMP/before.conf" || fail "Escape changed the file: $(diff "$LIB_TMP/before.conf" "$file")"
! grep "$(product_fact PROGRAM):" "$log" || fail "the window said the lines above"
note "Up then Escape left the file byte for byte as it was"
