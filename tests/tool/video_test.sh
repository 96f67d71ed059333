#!/usr/bin/env bash
# Drives taluvex-render's frame streams through Debian's ffmpeg: raw frames come back byte for byte
# through a lossless codec, YUV4MPEG2 frames within the colour conversion's rounding, the README's
# MP4 within the codec's loss; whole screens hold the drawing area centred on black.
# Usage: video_test.sh TALUVEX_RENDER
set -u
source "$(dirname "$0")/lib.sh" "$1"

command -v ffmpeg >/dev/null || { echo "FAIL: no ffmpeg (scripts/setup.sh installs it)"; exit 1; }
ff() { ffmpeg -nostdin -hide_banner -loglevel error -y "$@"; }

# The peak difference of two files of 8-bit RGB pixels W pixels wide, in levels.
peak_difference() {
  local rows=$(($(stat -c %s "$2") / ($1 * 3)))
  compare -metric PAE -size "$1x$rows" -depth 8 "rgb:$2" "rgb:$3" null: 2>&1 | awk '{ printf "%d", $1 / 257 + 0.5 }'
}

# The PSNR in dB of two files of 8-bit RGB pixels W pixels wide.
psnr() {
  local rows=$(($(stat -c %s "$2") / ($1 * 3)))
  compare -metric PSNR -size "$1x$rows" -depth 8 "rgb:$2" "rgb:$3" null: 2>&1 | awk '{ printf "%d", $1 }'
}

# The renderer's own frames: a 320x240 screen at zoom 80 draws 256x192.
width=256 height=192
moving=(--frames 8 --start-time 1700000000 --fps 25 --set onColor=1 --set CountStepMorphing=3 --set LifeTimeOneFig=1)
clip=(animate --screen 320x240 "${moving[@]}")
for depth in 32 16; do
  "$tool" "${clip[@]}" --depth "$depth" --format raw --out "$work/frames$depth"
  cat "$work/frames$depth"/*.raw >"$work/frames$depth.raw"
  "$tool" "${clip[@]}" --depth "$depth" --out "$work/png$depth"
  for frame in "$work/png$depth"/*.png; do
    convert "$frame" -depth 8 rgb:-
  done >"$work/frames$depth.rgb"
done
check "the reference frames are there" '[ "$(stat -c %s "$work/frames32.raw")" -eq $((width * height * 4 * 8)) ]'

# Raw frames on standard output are the frame files back to back, and the renderer tells ffmpeg's
# options for them; through FFV1 and back they are the same pixels. (They are compared as 8-bit RGB:
# ffmpeg dithers when it turns them back into 5-6-5, and every 5-6-5 pixel widens to its own RGB.)
for depth in 32 16; do
  "$tool" "${clip[@]}" --depth "$depth" --format raw --out - >"$work/stream$depth.raw" 2>"$work/err.txt"
  check "the raw stream at depth $depth is the frame files" 'cmp -s "$work/stream$depth.raw" "$work/frames$depth.raw"'
  read -r -a input < <(sed -n 's/^taluvex-render: raw frames, read them with ffmpeg \(.*\) -i -$/\1/p' "$work/err.txt")
  check "the raw stream at depth $depth tells how to read it (said: $(cat "$work/err.txt"))" '[ ${#input[@]} -eq 8 ]'
  "$tool" "${clip[@]}" --depth "$depth" --format raw --out - 2>/dev/null \
    | ff "${input[@]}" -i - -c:v ffv1 "$work/lossless$depth.mkv"
  ff -i "$work/lossless$depth.mkv" -f rawvideo -pix_fmt rgb24 "$work/decoded$depth.rgb"
  check "raw frames at depth $depth come back from FFV1 as the renderer's own PNG pixels" \
    'cmp -s "$work/decoded$depth.rgb" "$work/frames$depth.rgb"'
done

# A lossless H.264 MP4 of the raw frames, as README gives it, holds the renderer's pixels exactly.
"$tool" "${clip[@]}" --format raw --out - 2>/dev/null \
  | ff -f rawvideo -pix_fmt bgr0 -video_size "${width}x$height" -framerate 25 -i - -c:v libx264rgb -qp 0 "$work/exact.mp4"
ff -i "$work/exact.mp4" -f rawvideo -pix_fmt rgb24 "$work/exact.rgb"
check "raw frames come back from lossless H.264 as the renderer's own PNG pixels" \
  'cmp -s "$work/exact.rgb" "$work/frames32.rgb"'

# YUV4MPEG2: ffmpeg takes size, rate and colour range from the header alone; the frames come back
# within the rounding of 8-bit BT.601 (2 levels), at both depths, and FFV1 keeps them exactly.
for depth in 32 16; do
  "$tool" "${clip[@]}" --depth "$depth" --out - >"$work/stream$depth.y4m"
  check "the y4m header at depth $depth" \
    '[ "$(head -n 1 "$work/stream$depth.y4m")" = "YUV4MPEG2 W$width H$height F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED" ]'
  probed=$(ffprobe -v error -count_frames -show_entries stream=width,height,pix_fmt,color_range,r_frame_rate,nb_read_frames \
             -of csv=p=0 "$work/stream$depth.y4m")
  check "ffprobe reads the y4m stream at depth $depth (read: $probed)" \
    '[ "$probed" = "$width,$height,yuv444p,tv,25/1,8" ]'
  ff -i - -f rawvideo -pix_fmt rgb24 "$work/y4m$depth.rgb" <"$work/stream$depth.y4m"
  check "y4m frames at depth $depth decode to the same number of pixels" \
    '[ "$(stat -c %s "$work/y4m$depth.rgb")" -eq "$(stat -c %s "$work/frames$depth.rgb")" ]'
  peak=$(peak_difference "$width" "$work/y4m$depth.rgb" "$work/frames$depth.rgb")
  check "y4m frames at depth $depth are within 2 levels of the renderer's (peak $peak)" '[ "$peak" -le 2 ]'
  ff -i - -c:v ffv1 "$work/y4m$depth.mkv" <"$work/stream$depth.y4m"
  ff -i "$work/y4m$depth.mkv" -f rawvideo -pix_fmt rgb24 "$work/y4mffv1$depth.rgb"
  check "y4m frames at depth $depth come back from FFV1 as they went in" \
    'cmp -s "$work/y4mffv1$depth.rgb" "$work/y4m$depth.rgb"'
done

# The README's recipe: an H.264 MP4 in 4:2:0 of every frame, within the codec's loss of the
# renderer's frames (a clip of another start time, or black, scores under 17 dB).
long=(animate --screen 320x240 --frames 30 --start-time 1700000000 --set onColor=1)
"$tool" "${long[@]}" --out - 2>/dev/null | ff -i - -c:v libx264 -pix_fmt yuv420p "$work/clip.mp4"
probed=$(ffprobe -v error -count_frames -show_entries stream=codec_name,width,height,r_frame_rate,nb_read_frames \
           -of csv=p=0 "$work/clip.mp4")
check "the MP4 holds every frame at 60 a second (read: $probed)" '[ "$probed" = "h264,$width,$height,60/1,30" ]'
"$tool" "${long[@]}" --format raw --out - 2>/dev/null \
  | ff -f rawvideo -pix_fmt bgr0 -video_size "${width}x$height" -i - -f rawvideo -pix_fmt rgb24 "$work/long.rgb"
ff -i "$work/clip.mp4" -f rawvideo -pix_fmt rgb24 "$work/clip.rgb"
"$tool" animate --screen 320x240 --frames 30 --start-time 1700000999 --set onColor=1 --out - 2>/dev/null \
  | ff -i - -c:v libx264 -pix_fmt yuv420p "$work/other.mp4"
ff -i "$work/other.mp4" -f rawvideo -pix_fmt rgb24 "$work/other.rgb"
quality=$(psnr "$width" "$work/clip.rgb" "$work/long.rgb")
unlike=$(psnr "$width" "$work/other.rgb" "$work/long.rgb")
check "the MP4 is within the codec's loss: at least 24 dB (got $quality)" '[ "$quality" -ge 24 ]'
check "another clip is not (got $unlike dB)" '[ "$unlike" -lt 20 ]'

# Whole screens: the screen's size, the drawing area's frame at its centre (the margins' odd pixel
# right and below), black around it. Each case: screen, depth, zoom, then the area and its place.
screens=(
  "320x240 32 80 256x192 32 24"
  "321x243 16 80 256x194 32 24"
  "333x101 32 10 33x10 150 45"
  "200x150 16 100 200x150 0 0"
)
for entry in "${screens[@]}"; do
  read -r screen depth zoom area left top <<<"$entry"
  # shellcheck disable=SC2034 # read by the check below, which evals its condition
  bytes=$((depth / 8))
  pixels=$([ "$depth" -eq 32 ] && echo bgr0 || echo rgb565le)
  run=(animate --screen "$screen" --depth "$depth" --zoom "$zoom" "${moving[@]}" --format raw)
  "$tool" "${run[@]}" --out "$work/areas"
  "$tool" "${run[@]}" --whole-screen --out "$work/screens"
  check "whole screens of $entry are the screen's size" \
    '[ "$(stat -c %s "$work/screens/frame-000007.raw")" -eq $((${screen/x/*} * bytes)) ]'
  cat "$work/areas"/*.raw >"$work/areas.raw"
  cat "$work/screens"/*.raw >"$work/screens.raw"
  ff -f rawvideo -pix_fmt "$pixels" -video_size "$screen" -i "$work/screens.raw" \
    -vf "crop=${area/x/:}:$left:$top" -f rawvideo -pix_fmt "$pixels" "$work/centre.raw"
  check "the centre of each whole screen of $entry is the drawing area's frame" \
    'cmp -s "$work/centre.raw" "$work/areas.raw"'
  check "around it the whole screens of $entry are black" \
    '[ "$(tr -d "\0" <"$work/screens.raw" | wc -c)" -eq "$(tr -d "\0" <"$work/areas.raw" | wc -c)" ]'
  "$tool" "${run[@]}" --whole-screen --out - 2>/dev/null >"$work/screenstream.raw"
  check "whole screens of $entry stream as they are written" 'cmp -s "$work/screenstream.raw" "$work/screens.raw"'
  rm -rf "$work/areas" "$work/screens"
done
"$tool" "${clip[@]}" --whole-screen --out - 2>/dev/null | head -n 1 >"$work/header.txt"
check "a stream of whole screens says the screen's size" '[ "$(cat "$work/header.txt")" = "YUV4MPEG2 W320 H240 F25:1 Ip A1:1 C444 XCOLORRANGE=LIMITED" ]'

# A stream is no thing for a terminal: refused with status 2 and a reason.
script -qec "$(printf '%q ' "$tool" "${clip[@]}" --out -)" /dev/null >"$work/tty.txt"
status=$?
check "a stream onto a terminal is refused with 2 (got $status)" \
  '[ "$status" -eq 2 ] && grep -q "not a terminal" "$work/tty.txt" && ! grep -q YUV4MPEG2 "$work/tty.txt"'

# A reader that goes away ends the run at once: status 1 and one line, not a signal.
"$tool" animate --screen 64x48 --frames 10000000 --start-time 1 --out - 2>"$work/err.txt" | head -c 1000 >/dev/null
status=${PIPESTATUS[0]}
check "a stream whose reader has gone ends with 1 (got $status)" \
  '[ "$status" -eq 1 ] && [ "$(cat "$work/err.txt")" = "taluvex-render: cannot write the frames to standard output" ]'

finish
