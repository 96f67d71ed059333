#!/usr/bin/env bash
# The key file as the saver running on its own reads it (here on the root window, with no daemon's
# window named): a broken file, a value that is not a number and one outside the 16-bit range each
# give exactly one warning line naming the file (and the key), and the run goes on with the default,
# frame for frame as the renderer draws the defaults; values written by --save are what a later run
# without options draws with. A FIFO at the path is warned of like a broken file and never waited
# on; --save refuses a file it cannot load (status 1, one line naming the file, the file as it was),
# and saves through a symbolic link, keeping the link and the mode; two saves at once both land.
# Usage: keyfile.sh BUILD_DIR broken|not-a-number|out-of-range|saved|fifo|unsaved|saved-link|two-saves
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "keyfile-$2"
xvfb_start 320 240 24
product=$(product_fact NAME)
file=$(key_file)

# case: the file's text (printf format, %s is the group), the key the warning names ("" for
# none), the values --save writes first ("" to save nothing).
case $2 in
broken) text='[%s\nQuality=20\n' key='' saved='' ;;
not-a-number) text='[%s]\nQuality=lots\nZoom=60\n' key=Quality saved='' ;;
out-of-range) text='[%s]\nZoom=60\nQuality=40000\n' key=Quality saved='' ;;
saved) text='' key='' saved='Quality=20 Zoom=60 onColor=1 CountStepMorphing=4' ;;
fifo) text='' key='' saved='' ;;
unsaved) text='# mine\n[%s]\nQuality 300\nZoom=30\n' key='' saved='' ;;
saved-link) text='' key='' saved='Quality=20 Zoom=60 onColor=1 CountStepMorphing=4' ;;
two-saves) text='' key='' saved='' ;;
*) fail "no case $2" ;;
esac
drawn=() # the values the run must draw with, as the renderer's settings
if [ -n "$text" ]; then
    # shellcheck disable=SC2059
    printf "$text" "$product" >"$file"
    [[ $text == *Zoom=60* ]] && drawn=(Zoom=60)
fi
if [ "$2" = fifo ]; then
    mkfifo "$file" || fail "cannot make a FIFO"
fi
if [ "$2" = unsaved ]; then
    cp "$file" "$LIB_TMP/before.conf"
    setting_args Quality=20
    status=0
    "$TALUVEX" --save "${SAVER_SETTINGS[@]}" >"$LIB_TMP/save.log" 2>&1 || status=$?
    [ "$status" = 1 ] || fail "--save on a broken file ended with $status, not 1: $(cat "$LIB_TMP/save.log")"
    [ "$(wc -l <"$LIB_TMP/save.log")" = 1 ] || fail "--save did not say one line: $(cat "$LIB_TMP/save.log")"
    grep -qF "$file" "$LIB_TMP/save.log" || fail "--save does not name the file: $(cat "$LIB_TMP/save.log")"
    grep -qF "Quality 300" "$LIB_TMP/save.log" || fail "--save does not say why: $(cat "$LIB_TMP/save.log")"
    cmp -s "$file" "$LIB_TMP/before.conf" || fail "--save changed the file it could not load: $(cat "$file")"
    note "refused: $(cat "$LIB_TMP/save.log")"
fi
if [ "$2" = saved-link ]; then
    # A dotfiles link: the file elsewhere, of a mode of its own, with a comment and another group of its own.
    mkdir -p "$LIB_TMP/dotfiles"
    printf '# mine\n[Other]\nkey=value\n' >"$LIB_TMP/dotfiles/real.conf"
    chmod 0640 "$LIB_TMP/dotfiles/real.conf"
    ln -s "$LIB_TMP/dotfiles/real.conf" "$file"
fi
if [ -n "$saved" ]; then
    # shellcheck disable=SC2086
    read -r -a drawn <<<"$saved"
    setting_args "${drawn[@]}"
    "$TALUVEX" --save "${SAVER_SETTINGS[@]}" >"$LIB_TMP/save.log" 2>&1 || fail "--save failed: $(cat "$LIB_TMP/save.log")"
    said="Saved the settings and the pixel size to $file: every taluvex reads them but the one xscreensaver"
    said+=" starts on its own window, which takes xscreensaver's."
    grep -qxF "$said" "$LIB_TMP/save.log" || fail "--save did not say what it saved where: $(cat "$LIB_TMP/save.log")"
    [ -s "$file" ] || fail "--save wrote no $file"
fi
if [ "$2" = saved-link ]; then
    [ -L "$file" ] || fail "--save turned the link into a file"
    [ "$(readlink "$file")" = "$LIB_TMP/dotfiles/real.conf" ] || fail "the link now points elsewhere"
    [ "$(stat -c %a "$LIB_TMP/dotfiles/real.conf")" = 640 ] || fail "the file's mode is now $(stat -c %a "$LIB_TMP/dotfiles/real.conf")"
    grep -q '^# mine$' "$LIB_TMP/dotfiles/real.conf" && grep -q '^key=value$' "$LIB_TMP/dotfiles/real.conf" \
        || fail "the save lost what the file held: $(cat "$LIB_TMP/dotfiles/real.conf")"
    [ "$(ls "$LIB_TMP/dotfiles")" = real.conf ] || fail "the save left files beside it: $(ls "$LIB_TMP/dotfiles")"
fi
if [ "$2" = two-saves ]; then
    # Each pair starts from no file; each of the two sets one value, and both must be there.
    for pair in $(seq 20); do
        rm -f "$file"
        "$TALUVEX" --quality 777 --save >"$LIB_TMP/first.log" 2>&1 &
        first=$!
        "$TALUVEX" --brightness 111 --save >"$LIB_TMP/second.log" 2>&1 || fail "a save failed: $(cat "$LIB_TMP/second.log")"
        wait "$first" || fail "a save failed: $(cat "$LIB_TMP/first.log")"
        grep -qx 'Quality=777' "$file" && grep -qx 'Brightness=111' "$file" \
            || fail "pair $pair lost a value: $(cat "$file")"
    done
    drawn=(Quality=777 Brightness=111)
    note "20 pairs of saves at once, both values kept each time"
fi
setting_args "${drawn[@]}"

frames=6 start=1700000000 fps=30
saver_start --root --start-time "$start" --clock-rate "$fps" --frames "$frames" --delay 0
expect_exit 60 0
warnings=$(cat "$LIB_TMP/saver.log")
if [ "$2" = saved ] || [ "$2" = saved-link ] || [ "$2" = two-saves ]; then
    [ -z "$warnings" ] || fail "warnings on the saved file: $warnings"
else
    [ "$(wc -l <"$LIB_TMP/saver.log")" = 1 ] || fail "not one warning line: $warnings"
    [[ $warnings == *"$file"* ]] || fail "the warning does not name the file: $warnings"
    [[ -z $key || $warnings == *"$key"* ]] || fail "the warning does not name $key: $warnings"
    note "warned: $warnings"
fi

"$RENDER" animate --screen 320x240 --frames "$frames" --start-time "$start" --fps "$fps" \
    --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" \
    || fail "the renderer failed"
zoom=$(sed -n 's/.*SettingRange zoom = {\([0-9]*\),.*/\1/p' "$(dirname "$0")/../../settings/settings.h")
for setting in "${drawn[@]}"; do [[ $setting == Zoom=* ]] && zoom=${setting#Zoom=}; done
width=$((320 * zoom / 100)) height=$((240 * zoom / 100))
"$XPROBE" compare "$(root_window)" $(((320 - width) / 2)) $(((240 - height) / 2)) \
    "$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))" "$width" "$height" \
    || fail "the window does not hold the frame of ${drawn[*]:-the defaults}"
