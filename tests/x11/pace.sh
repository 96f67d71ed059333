#!/usr/bin/env bash
# The pacing of the frames: a run of N frames at a delay lasts at least N - 1 delays, the frames that
# show the picture again included, while a frame that shows the picture again wakes nothing, so the
# saver's waits (ppoll calls, traced) number about the frames that differ, not all the frames; with
# the frame-rate overlay, which is drawn at every flip, each frame keeps its own wait. The run ends
# on the renderer's last frame, pixel for pixel (outside the overlay's box).
# Usage: pace.sh BUILD_DIR quiet|overlay
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" "pace-$2"
case $2 in
quiet) overlay=() box=() ;;
overlay) overlay=(--fps) box=(0 440 150 40) ;; # the box at a 480-row window: 75 x 20 dots of 2 pixels

*) fail "no case $2" ;;
esac
command -v strace >/dev/null || fail "strace is not installed"
xvfb_start 1024 768 24

# Deformations only: the first frame, then each shape twice, so nearly half the frames are quiet.
frames=40 start=1700000000 fps=30 delay=50000
setting_args Quality=40 Zoom=70 LifeTimeOneFig=100 CountStepMorphing=0
probe_window 640x480
began=$(date +%s%N)
# The leak check of a sanitizer build cannot run under ptrace; the other tests make it.
ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 strace -f -qq -e trace=ppoll -o "$LIB_TMP/waits" "$TALUVEX" --window-id "$WINDOW_ID" --start-time "$start" \
    --clock-rate "$fps" --frames "$frames" --delay "$delay" "${overlay[@]}" "${SAVER_SETTINGS[@]}" >>"$LIB_TMP/saver.log" 2>&1 &
SAVER_PID=$!
lib_track "$SAVER_PID"
expect_exit 60 0
lasted=$(( ($(date +%s%N) - began) / 1000 ))

[ "$lasted" -ge $(( (frames - 1) * delay )) ] || fail "$frames frames at $delay us lasted only $lasted us"
waits=$(grep -c 'ppoll(' "$LIB_TMP/waits")
cp "$LIB_TMP/waits" "$LIB_ARTEFACTS/waits"
if [ "$2" = quiet ]; then
    [ "$waits" -le $(( frames * 3 / 4 )) ] || fail "$waits waits for $frames frames, nearly half of which show the picture again"
else
    [ "$waits" -ge "$frames" ] || fail "$waits waits for $frames frames with the overlay"
fi
note "$frames frames in $lasted us with $waits waits"

"$RENDER" animate --screen 640x480 --depth 32 --frames "$frames" --start-time "$start" --fps "$fps" \
    --frame-list $((frames - 1)) "${RENDER_SETTINGS[@]}" --format raw --out "$LIB_TMP/frames" \
    || fail "the renderer failed"
last=$(printf '%s/frames/frame-%06d.raw' "$LIB_TMP" $((frames - 1)))
"$XPROBE" compare "$WINDOW_ID" 96 72 "$last" 448 336 "${box[@]}" || fail "the window does not hold frame $((frames - 1))"
note "frame $((frames - 1)) shown exactly"
