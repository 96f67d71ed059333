#!/bin/bash
# taluvex-render.exe under Wine writes the same raw frames, byte for byte, as the host taluvex-render.
# Usage: render_compare.sh CROSS_BUILD HOST_RENDER
source "$(dirname "$0")/lib.sh"
lib_init "$1" render_compare
host_render=$2
wine_prefix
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
    "$host_render" "${args[@]}" --out "$LIB_TMP/$name.host.raw" || fail "host render $entry"
    wine_run "$LIB_BUILD/tools/taluvex-render.exe" "${args[@]}" --out "$(wine_path "$LIB_TMP/$name.wine.raw")" \
        || fail "Wine render $entry"
    cmp -s "$LIB_TMP/$name.host.raw" "$LIB_TMP/$name.wine.raw" || fail "frames differ for $entry"
    note "same bytes: $entry"
done
