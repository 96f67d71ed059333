#!/usr/bin/env bash
# Drives taluvex-render from outside: every bad argument is refused with status 2 and leaves no
# file, good runs write well-formed files, and an animation repeats byte for byte from its start time.
set -u
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  if ! eval "$2"; then
    echo "FAIL: $1"
    failures=$((failures + 1))
  fi
}

# Each case: arguments that must be refused. The output path must not exist afterwards.
refused=(
  "frame --figure 26 --out $work/a.png"
  "frame --figure -1 --out $work/a.png"
  "frame --figure x --out $work/a.png"
  "frame --figure 3 --size 1x480 --out $work/a.png"
  "frame --figure 3 --size 640x1 --out $work/a.png"
  "frame --figure 3 --size 100000x480 --out $work/a.png"
  "frame --figure 3 --size 640480 --out $work/a.png"
  "frame --figure 3 --depth 24 --out $work/a.png"
  "frame --figure 3 --quality 99999 --out $work/a.png"
  "frame --figure 3 --quality 12abc --out $work/a.png"
  "frame --figure 3 --lighting maybe --out $work/a.png"
  "frame --figure 3 --colours 1,2,1 --out $work/a.png"
  "frame --figure 3 --colours 1,1 --out $work/a.png"
  "frame --figure 3 --out $work/a.bmp"
  "frame --figure 3 --bogus 1 --out $work/a.png"
  "frame --figure 3 --out"
  "frame --out $work/a.png"
  "animate --screen 640x480 --frames 0 --start-time 0 --fps 30 --out $work/a.png"
  "animate --screen 640x480 --frames 5 --start-time 0 --fps 0 --out $work/a.png"
  "animate --screen 640x480 --frames 5 --start-time -1 --fps 30 --out $work/a.png"
  "animate --screen 640x480 --frames 5 --start-time 0 --fps 30 --frame-list 5 --out $work/a.png"
  "animate --screen 640x480 --frames 5 --start-time 0 --fps 30 --frame-list 1,,2 --out $work/a.png"
  "animate --screen 640x480 --frames 5 --start-time 0 --fps 30 --set Zoomm=50 --out $work/a.png"
  "animate --screen 640x480 --frames 5 --start-time 0 --fps 30 --set Zoom=abc --out $work/a.png"
  "animate --screen 640x480 --frames 5 --start-time 0 --fps 30 --format bmp --out $work/a.png"
  "paint --out $work/a.png"
  ""
)
for args in "${refused[@]}"; do
  # shellcheck disable=SC2086
  "$tool" $args >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  check "'$args' exits 2 (got $status)" '[ "$status" -eq 2 ]'
  check "'$args' says why on one line" '[ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q "^taluvex-render: " "$work/err.txt"'
  check "'$args' leaves no output" '[ ! -e "$work/a.png" ] && [ ! -e "$work/a.png.partial" ]'
done

# An output folder that can't be written: status 1 and nothing at the path.
"$tool" frame --figure 2 --out "$work/missing/dir/x.png" 2>/dev/null
check "an unwritable path fails with 1" '[ $? -eq 1 ] && [ ! -e "$work/missing/dir/x.png" ]'

"$tool" --help >"$work/help.txt"
check "--help exits 0 and names both commands" '[ $? -eq 0 ] && grep -q "frame" "$work/help.txt" && grep -q "animate" "$work/help.txt"'

"$tool" frame --figure 0 --size 320x200 --out "$work/fern.png"
check "a PNG frame starts with the PNG signature" '[ "$(head -c 8 "$work/fern.png" | od -An -tx1 | tr -d " \n")" = "89504e470d0a1a0a" ]'
"$tool" frame --figure 0 --size 320x200 --depth 16 --out "$work/fern.raw"
check "a 16-bit raw frame holds 2 bytes a pixel" '[ "$(stat -c %s "$work/fern.raw")" -eq $((320 * 200 * 2)) ]'
"$tool" frame --figure 0 --size 320x200 --out "$work/fern32.raw"
check "a 32-bit raw frame holds 4 bytes a pixel" '[ "$(stat -c %s "$work/fern32.raw")" -eq $((320 * 200 * 4)) ]'
"$tool" frame --figure 0 --size 320x200 --out "$work/again.raw"
check "two renders of a frame are identical" 'cmp -s "$work/fern32.raw" "$work/again.raw"'

for run in one two; do
  "$tool" animate --screen 200x150 --frames 12 --start-time 1700000000 --fps 4 --format raw \
    --set onColor=1 --set CountStepMorphing=3 --set LifeTimeOneFig=1 --out "$work/$run"
done
check "an animation writes every frame" '[ "$(ls "$work/one" | wc -l)" -eq 12 ] && [ -f "$work/one/frame-000011.raw" ]'
check "frames are the drawing area at 80 %" '[ "$(stat -c %s "$work/one/frame-000000.raw")" -eq $((160 * 120 * 4)) ]'
check "an animation repeats from its start time" 'diff -r -q "$work/one" "$work/two" >/dev/null'
check "deformed shapes come twice" 'cmp -s "$work/one/frame-000001.raw" "$work/one/frame-000002.raw"'
"$tool" animate --screen 200x150 --frames 12 --start-time 1700000000 --fps 4 --format raw --frame-list 3,11 \
  --set onColor=1 --set CountStepMorphing=3 --set LifeTimeOneFig=1 --out "$work/some"
check "a frame list writes only those frames" '[ "$(ls "$work/some" | tr "\n" " ")" = "frame-000003.raw frame-000011.raw " ]'
check "listed frames equal the full run" 'cmp -s "$work/some/frame-000011.raw" "$work/one/frame-000011.raw"'
"$tool" animate --screen 200x150 --frames 12 --start-time 1700000999 --fps 4 --format raw \
  --set onColor=1 --set CountStepMorphing=3 --set LifeTimeOneFig=1 --out "$work/later"
check "another start time gives another animation" '! diff -r -q "$work/one" "$work/later" >/dev/null'
"$tool" animate --screen 64x48 --frames 30 --start-time 1 --fps 1 --format raw --set CountNotReplay=30 \
  --set IntensityDeformation=14 --set Zoom=0 --set CountStepMorphing=-9 --set LifeTimeOneFig=0 --out "$work/odd"
check "out-of-range settings still animate" '[ $? -eq 0 ] && [ "$(ls "$work/odd" | wc -l)" -eq 30 ]'

if [ "$failures" -ne 0 ]; then
  echo "$failures checks failed"
  exit 1
fi
echo "all checks passed"
