#!/bin/bash
# The saver's frame bitmaps, made and filled under Wine from buffers that end right before a page that
# faults: no read past a buffer, black until the first upload, then the frame's own colours, also on a
# device that keeps 16-bit pixels as 5-5-5.
# Usage: bitmaps.sh CROSS_BUILD
source "$(dirname "$0")/lib.sh"
lib_init "$1" bitmaps
xvfb_start 1024 768 24
wine_prefix
wine_run "$LIB_BUILD/presentprobe.exe" || fail "presentprobe found a fault (see above)"
echo "PASS: bitmaps"
