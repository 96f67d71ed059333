#!/bin/bash
# The saver's resources as Windows finds them in the file: the window icon 104 (one 32 x 32 image
# of 16 colours), the Russian dialog 112, the version block, and the manifest declaring the
# program DPI-aware, without which a scaled display hides the desktop's real mode from it.
# Usage: resources.sh PROGRAM.scr
set -u
table=$(i686-w64-mingw32-objdump -p "$1" | sed -n '/The .rsrc Resource Directory section/,/^$/p')
[ -n "$table" ] || { echo "FAIL: no resource directory in $1"; exit 1; }

# "TYPE ID LANGUAGE SIZE" for every resource, in hexadecimal as the directory gives them.
entries=$(echo "$table" | awk '
    function number(field) { sub(",", "", field); return field }
    /^[0-9a-f]+   Entry: ID:/ { type = number($4) }
    /^[0-9a-f]+     Entry: ID:/ { id = number($4) }
    /^[0-9a-f]+       Entry: ID:/ { language = number($4) }
    /Leaf: Addr:/ { print type, id, language, number($6) }')
status=0
expect() {
    if ! echo "$entries" | grep -q "^$2\$"; then
        echo "FAIL: $1 (looked for '$2' among:"; echo "$entries"; echo ")"
        status=1
    fi
}
expect "group icon 104" "0x00000e 0x000068 .* .*"
# 40 header bytes, 16 palette entries, 32 x 32 pixels at 4 bits, a 32 x 32 mask of 1 bit.
expect "a 32 x 32, 16-colour icon image" "0x000003 0x000001 .* 0x$(printf '%06x' $((40 + 16 * 4 + 32 * 32 / 2 + 32 * 4)))"
expect "dialog 112 in Russian" "0x000005 0x000070 0x000419 .*"
expect "a version block" "0x000010 0x000001 .* .*"
expect "an application manifest" "0x000018 0x000001 .* .*"
grep -aq '<dpiAware[^>]*>true</dpiAware>' "$1" || { echo "FAIL: the manifest does not declare DPI awareness"; status=1; }
# Windows 10 and 11 list their emulated 16-bit modes only to programs whose manifest names no Windows 8
# or later in supportedOS: with such an entry the 16-bit video modes would vanish from the saver.
for id in 4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
    if grep -aiq "supportedOS[^>]*$id" "$1"; then
        echo "FAIL: the manifest names Windows 8 or later as supported ($id)"
        status=1
    fi
done
[ $status -eq 0 ] && echo "resources: icon 104, dialog 112, version block, DPI-aware manifest without Windows 8+ entries"
exit $status
