#!/bin/bash
# taluvex-render.exe under Wine writes the same frames as the host taluvex-render: raw files byte for
# byte, PNG files (the system's image codecs against libpng) to the same 8-bit RGB pixels, for single
# frames and for an animation, and the same frame streams on standard output; a PNG it cannot write
# leaves nothing behind.
# Usage: render_compare.sh CROSS_BUILD HOST_RENDER
source "$(dirname "$0")/lib.sh"
lib_init "$1" render_compare
host_render=$2
wine_render="$LIB_BUILD/tools/taluvex-render.exe"
wine_prefix

# The pixels of the PNG file FILE as raw 8-bit RGB in FILE.rgb; fails unless it is an 8-bit RGB PNG.
png_pixels() {
    # The IHDR chunk follows the 8-byte signature: length, type, width, height, then depth and colour type.
    [ "$(od -An -tu1 -j24 -N2 "$1" | tr -s ' ')" = " 8 2" ] || fail "$1 is not an 8-bit RGB PNG"
    /usr/bin/convert "$1" -depth 8 "rgb:$1.rgb" || fail "cannot decode $1"
}

# Fails unless the PNG files HOST and WINE hold the same pixels.
same_png_pixels() {
    png_pixels "$1"
    png_pixels "$2"
    cmp -s "$1.rgb" "$2.rgb" || fail "the PNG pixels of $1 and $2 differ"
}

# figure, size, depth, quality, lighting, colours
cases=(
    "0 640x480 32 40 on 1,1,1"
    "7 819x614 32 300 on 1,-1,0"
    "12 320x240 16 300 off 1,1,1"
    "25 641x479 16 40 on -1,0,1"
    "3 800x600 32 300 off 0,1,-1"
    "19 1024x768 16 300 on 1,1,-1"
)
for entry in "${cases[@]}"; do
    read -r figure size depth quality lighting colours <<<"$entry"
    args=(frame --figure "$figure" --size "$size" --depth "$depth" --quality "$quality" --lighting "$lighting"
          --colours "$colours")
    name="f${figure}-${size}-${depth}-${quality}-${lighting}"
    for format in raw png; do
        "$host_render" "${args[@]}" --out "$LIB_TMP/$name.host.$format" || fail "host render $entry as $format"
        wine_run "$wine_render" "${args[@]}" --out "$(wine_path "$LIB_TMP/$name.wine.$format")" \
            || fail "Wine render $entry as $format"
    done
    cmp -s "$LIB_TMP/$name.host.raw" "$LIB_TMP/$name.wine.raw" || fail "raw frames differ for $entry"
    same_png_pixels "$LIB_TMP/$name.host.png" "$LIB_TMP/$name.wine.png"
    note "same raw bytes and PNG pixels: $entry"
done

# A short animation at 16 bits, every frame a PNG file.
animation=(animate --screen 640x480 --depth 16 --frames 6 --start-time 1700000000 --fps 25 --set Quality=100)
"$host_render" "${animation[@]}" --out "$LIB_TMP/host" || fail "host animation"
wine_run "$wine_render" "${animation[@]}" --out "$(wine_path "$LIB_TMP/wine")" || fail "Wine animation"
[ "$(ls "$LIB_TMP/wine")" = "$(ls "$LIB_TMP/host")" ] || fail "the animations wrote different files"
[ "$(ls "$LIB_TMP/host" | wc -l)" -eq 6 ] || fail "the animation did not write six frames"
for frame in "$LIB_TMP"/host/*.png; do
    same_png_pixels "$frame" "$LIB_TMP/wine/$(basename "$frame")"
done
note "same PNG pixels in all six frames of the animation"

# Frame streams on standard output: the host's bytes, line feeds and all (the stream is binary).
streams=(
    "32 y4m"
    "16 raw"
    "16 y4m --whole-screen"
    "32 raw --whole-screen"
)
for entry in "${streams[@]}"; do
    read -r depth format whole <<<"$entry"
    stream=(animate --screen 320x240 --depth "$depth" --frames 4 --start-time 1700000000 --set onColor=1
            --format "$format" ${whole:+"$whole"} --out -)
    "$host_render" "${stream[@]}" >"$LIB_TMP/stream.host" 2>/dev/null || fail "host stream $entry"
    wine_run "$wine_render" "${stream[@]}" >"$LIB_TMP/stream.wine" || fail "Wine stream $entry"
    [ -s "$LIB_TMP/stream.host" ] && cmp -s "$LIB_TMP/stream.host" "$LIB_TMP/stream.wine" \
        || fail "the Wine stream differs from the host's for $entry"
    note "same stream bytes: $entry"
done
script -qec "$(printf '%q ' wine "$wine_render" animate --screen 64x48 --frames 2 --out -)" /dev/null \
    </dev/null >"$LIB_TMP/console.txt"
status=$?
[ "$status" -eq 2 ] && sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$LIB_TMP/console.txt" | grep -q "terminal" \
    || fail "a stream onto the console was not refused: status $status, $(tr -cd '[:print:]' <"$LIB_TMP/console.txt" | tail -c 200)"
[ "$(wine_run "$wine_render" --version | tr -d '\r')" = "$("$host_render" --version)" ] || fail "the versions differ"
note "a stream onto the console is refused; the same version"

# A PNG that cannot be written: a failure, and nothing at or beside the path.
if wine_run "$wine_render" frame --figure 0 --out "$(wine_path "$LIB_TMP/missing/f.png")" 2>/dev/null; then
    fail "writing into a missing folder succeeded"
fi
[ ! -e "$LIB_TMP/missing" ] || fail "something was left for an unwritable PNG"
note "an unwritable PNG fails and leaves nothing"

# A long animation shows its progress on a console and writes nothing to standard error elsewhere.
progress=(animate --screen 64x48 --frames 120 --start-time 1700000000 --fps 30 --frame-list 0 --format raw)
script -qc "$(printf '%q ' wine "$wine_render" "${progress[@]}" --out "$(wine_path "$LIB_TMP/console")")" /dev/null \
    </dev/null >"$LIB_TMP/console.txt" || fail "the animation on a console failed"
sed 's/\x1b\[[0-9;?]*[a-zA-Z]//g' "$LIB_TMP/console.txt" | grep -q "frame 120 of 120" \
    || fail "no progress line on the console: $(tr -cd '[:print:]' <"$LIB_TMP/console.txt" | tail -c 200)"
wine_cmd "$wine_render" "${progress[@]}" --out "$(wine_path "$LIB_TMP/quiet")" 2>"$LIB_TMP/quiet.txt" </dev/null \
    || fail "the animation into a file failed"
! grep -q "taluvex-render: frame" "$LIB_TMP/quiet.txt" \
    || fail "progress written where no console is: $(head -c 200 "$LIB_TMP/quiet.txt")"
note "progress on a console only"
