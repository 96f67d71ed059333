#!/usr/bin/env bash
# Drives taluvex-render from outside: every bad argument is refused with status 2 and leaves no
# file, help and the version are there wherever asked for, every spelling of a setting draws alike,
# good runs write well-formed files, and an animation repeats byte for byte from its start time.
set -u
source "$(dirname "$0")/lib.sh" "$1"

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
  "frame --figure 3 --quality=12abc --out $work/a.png"
  "frame --figure 3 --on-3d maybe --out $work/a.png"
  "frame --figure 3 --set Quality --out $work/a.png"
  "frame --figure 3 stray --out $work/a.png"
  "frame --figure 3 --fps 30 --out $work/a.png"
  "frame --figure 3 --whole-screen --out $work/a.png"
  "animate --screen 640x480 --frames 5 --whole-screen=1 --out $work/a.png"
  "animate --screen 640x480 --frames 5 --format y4m --out $work/a.png"
  "animate --screen 640x480 --frames 5 --format png --out -"
  "animate --screen 640x480 --frames 5 --zoom=x --out $work/a.png"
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

# Each case: arguments, then the words the refusal must say.
explained=(
  "frame --bogus|frame: unknown option '--bogus'"
  "frame --figure 3 --bogus=1 --out $work/a.png|frame: unknown option '--bogus'"
  "animate -bogus 1|animate: unknown option '-bogus'"
  "frame --figure 3 --out|--out needs a value"
  "frame --figure 3 --quality|--quality needs a value"
  "frame --figure 3 --brightness=+x --out $work/a.png|--brightness takes a whole number -32768..32767, not '+x'"
  "animate --screen 64x48 --frames 2 --whole-screen=yes --out $work/a.png|--whole-screen takes no value"
  "animate --screen 64x48 --frames 2 --out $work/a.png --format y4m|--format y4m goes only to standard output"
)
for entry in "${explained[@]}"; do
  args=${entry%%|*}
  words=${entry#*|}
  # shellcheck disable=SC2086
  "$tool" $args >/dev/null 2>"$work/err.txt"
  status=$?
  check "'$args' exits 2 (got $status)" '[ "$status" -eq 2 ]'
  check "'$args' says \"$words\" (said: $(cat "$work/err.txt"))" 'grep -qF -- "$words" "$work/err.txt"'
done

# Help and the version, wherever they are asked for: on standard output, status 0, nothing on standard error.
version=$(sed -n 's/^#define TALUVEX_VERSION "\(.*\)".*/\1/p' "$(dirname "$0")/../../resources/product.h")
asked=(
  "--help|usage: taluvex-render frame"
  "frame -h|usage: taluvex-render frame"
  "animate --screen 64x48 --help|--whole-screen"
  "frame --figure 3 -help|--on-3d"
  "--version|taluvex-render $version"
  "frame --version|taluvex-render $version"
  "animate -version --bogus|taluvex-render $version"
)
for entry in "${asked[@]}"; do
  args=${entry%%|*}
  words=${entry#*|}
  # shellcheck disable=SC2086
  "$tool" $args >"$work/out.txt" 2>"$work/err.txt"
  status=$?
  check "'$args' exits 0 (got $status)" '[ "$status" -eq 0 ] && [ ! -s "$work/err.txt" ]'
  check "'$args' prints \"$words\"" 'grep -qF -- "$words" "$work/out.txt"'
done
"$tool" --version >"$work/out.txt"
check "--version prints one line, the program and its version" '[ "$(cat "$work/out.txt")" = "taluvex-render $version" ]'

# Each case: spellings of one setting that must draw the same frame, a frame unlike the defaults'.
"$tool" frame --figure 5 --size 200x150 --out "$work/default.raw"
spellings=(
  "--quality 300|--quality=300|-quality 300|--set Quality=300|--set=Quality=300"
  "--brightness 120|--brightness=120|--set Brightness=120"
  "--on-3d 0|--on-3d=0|--lighting off|--lighting=off|--set on3D=0"
)
for entry in "${spellings[@]}"; do
  IFS='|' read -r -a forms <<<"$entry"
  # shellcheck disable=SC2086
  "$tool" frame --figure 5 --size 200x150 ${forms[0]} --out "$work/first.raw"
  check "'${forms[0]}' changes the frame" '! cmp -s "$work/first.raw" "$work/default.raw"'
  for form in "${forms[@]:1}"; do
    # shellcheck disable=SC2086
    "$tool" frame --figure 5 --size 200x150 $form --out "$work/other.raw"
    check "'$form' draws what '${forms[0]}' draws" 'cmp -s "$work/first.raw" "$work/other.raw"'
  done
done
"$tool" frame --figure 5 --size 200x150 --on-3d 0 --lighting on --out "$work/other.raw"
check "the last of two spellings holds" 'cmp -s "$work/other.raw" "$work/default.raw"'

# An output folder that can't be written: status 1 and nothing at the path.
"$tool" frame --figure 2 --out "$work/missing/dir/x.png" 2>/dev/null
check "an unwritable path fails with 1" '[ $? -eq 1 ] && [ ! -e "$work/missing/dir/x.png" ]'

# Links planted at the names a file in the making would get (the output path, then the time in
# seconds with the process id 12 bits up, and a count of tries, in hex) are never written through,
# and one at the output path is replaced, not followed. The renderer's process waits on a FIFO
# until its links are there.
echo mine >"$work/victim"
mkfifo "$work/go"
sh -c 'read -r _ <"$0"; exec "$@"' "$work/go" "$tool" frame --figure 2 --size 64x48 --out "$work/p.png" 2>"$work/err.txt" &
pid=$!
now=$(date +%s)
for second in $(seq $((now - 1)) $((now + 10))); do
  for try in 0 1 2 3; do
    ln -s "$work/victim" "$(printf '%s.%08x%04x.partial' "$work/p.png" $(((second ^ (pid << 12)) & 0xFFFFFFFF)) "$try")"
  done
done
echo go >"$work/go"
wait "$pid"
ln -s "$work/victim" "$work/q.raw"
"$tool" frame --figure 2 --size 64x48 --out "$work/q.raw" 2>>"$work/err.txt"
check "a planted link is not written through" '[ "$(cat "$work/victim")" = mine ] && [ ! -s "$work/err.txt" ]'
check "the output path's link is replaced by the file" '[ -f "$work/q.raw" ] && [ ! -L "$work/q.raw" ] && [ -f "$work/p.png" ] && [ ! -L "$work/p.png" ]'
check "nothing else is left beside the output" '[ "$(find "$work" -name "*.partial" -type l | wc -l)" -eq 48 ] && [ "$(ls "$work" | grep -c partial)" -eq 48 ]'
rm -f "$work/victim" "$work/go" "$work"/p.png.*.partial "$work/p.png" "$work/q.raw"

# Ended by any signal that ends it by default while writing its large frames, the renderer leaves no
# file in the making and ends by the signal. env restores SIGINT and SIGQUIT, which the shell
# ignores in a background job.
for signal in INT TERM HUP PIPE USR1 USR2 ALRM INT TERM; do
  rm -rf "$work/stopped"
  env --default-signal=INT,QUIT "$tool" animate --screen 4096x4096 --frames 50 --start-time 1 --fps 1 --out "$work/stopped" 2>/dev/null &
  pid=$!
  for _ in $(seq 200); do
    compgen -G "$work/stopped/*partial*" >/dev/null && break
    sleep 0.05
  done
  kill -s "$signal" "$pid"
  wait "$pid"
  status=$?
  check "SIG$signal ends the renderer by the signal (got $status)" '[ "$status" -eq $((128 + $(kill -l "$signal"))) ]'
  check "SIG$signal leaves no file in the making: $(ls "$work/stopped" | tr "\n" " ")" '! ls "$work/stopped" | grep -q partial'
done

# A frame the disk cannot take, or beyond the file-size limit (no SIGXFSZ ends it): one line naming
# the file, status 1, nothing left.
for format in png raw; do
  (ulimit -f 16; exec "$tool" frame --figure 0 --size 1024x1024 --out "$work/full.$format") 2>"$work/err.txt"
  status=$?
  check "a full disk fails the $format frame with 1 (got $status)" '[ "$status" -eq 1 ] && [ ! -e "$work/full.$format" ]'
  check "a full disk gets one line: $(cat "$work/err.txt")" '[ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q "^taluvex-render: cannot write .*full.$format" "$work/err.txt"'
  check "a full disk leaves no file in the making" '! ls "$work" | grep -q partial'
done

# Memory enough for the frame but not for its PNG rows: said so, on one line. The sanitizers' own
# reservations cannot live within an address-space limit, so their build skips it.
if ! grep -q __asan_init "$tool"; then
  (ulimit -v 420000; exec "$tool" frame --figure 0 --size 8192x8192 --out "$work/mem.png") 2>"$work/err.txt"
  status=$?
  check "out of memory fails with 1 (got $status)" '[ "$status" -eq 1 ] && [ ! -e "$work/mem.png" ]'
  check "out of memory is said so: $(cat "$work/err.txt")" '[ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -q "^taluvex-render: not enough memory" "$work/err.txt"'
  # The whole 8192x8192 screen at depth 16 drawn and cleared, with no room left for the y4m planes.
  # Where that room ends depends on the machine's libraries, so the least address space the run
  # needs is found first (to 4 MiB, by halving), and the run is made with 32 MiB less: all of it
  # but part of the planes' 96 MiB.
  y4m_within() {
    (ulimit -v "$1"; exec "$tool" animate --screen 8192x8192 --depth 16 --set Zoom=100 --frames 1 --start-time 1 \
      --fps 1 --out - >/dev/null) 2>"$work/err.txt"
  }
  low=65536 high=4194304
  while [ $((high - low)) -gt 4096 ]; do
    middle=$(((low + high) / 2))
    if y4m_within "$middle"; then high=$middle; else low=$middle; fi
  done
  y4m_within $((high - 32768))
  status=$?
  check "no memory for the y4m planes fails with 1 (got $status)" '[ "$status" -eq 1 ]'
  check "no memory for the y4m planes is said so: $(cat "$work/err.txt")" '[ "$(wc -l <"$work/err.txt")" -eq 1 ] && grep -qx "taluvex-render: not enough memory to write the frames to standard output" "$work/err.txt"'
fi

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

# The saver's setting options and the stored names animate alike.
run=(animate --screen 200x150 --frames 12 --start-time 1700000000 --fps 4 --format raw)
"$tool" "${run[@]}" --zoom 50 --on-color=1 -count-step-morphing 3 --life-time-one-fig=1 --out "$work/options"
"$tool" "${run[@]}" --set Zoom=50 --set onColor=1 --set CountStepMorphing=3 --set LifeTimeOneFig=1 --out "$work/names"
check "setting options animate as --set does" 'diff -r -q "$work/options" "$work/names" >/dev/null'
check "--zoom 50 draws half the screen" '[ "$(stat -c %s "$work/options/frame-000000.raw")" -eq $((100 * 75 * 4)) ]'

# The clock's defaults: 60 frames a second, from the time it starts at, which it tells.
clock=(animate --screen 64x48 --frames 150 --format raw --frame-list '0,149' --set CountStepMorphing=3
       --set LifeTimeOneFig=1)
"$tool" "${clock[@]}" --start-time 1700000000 --out "$work/rate" 2>"$work/err.txt"
check "a given start time is not told" '[ ! -s "$work/err.txt" ]'
"$tool" "${clock[@]}" --start-time 1700000000 --fps 60 --out "$work/rate60"
"$tool" "${clock[@]}" --start-time 1700000000 --fps 30 --out "$work/rate30"
check "the rate is 60 frames a second unless told" 'diff -r -q "$work/rate" "$work/rate60" >/dev/null'
check "the rate matters to that run" '! diff -r -q "$work/rate" "$work/rate30" >/dev/null'
# shellcheck disable=SC2034 # read by the check below, which evals its condition
before=$(date +%s)
"$tool" "${clock[@]}" --out "$work/now" 2>"$work/err.txt"
# shellcheck disable=SC2034 # read by the check below, which evals its condition
after=$(date +%s)
told=$(sed -n 's/^taluvex-render: starting at --start-time \([0-9]*\) (now)$/\1/p' "$work/err.txt")
check "a run without a start time tells the time it starts at (said: $(cat "$work/err.txt"))" \
  '[ -n "$told" ] && [ "$told" -ge "$before" ] && [ "$told" -le "$after" ]'
"$tool" "${clock[@]}" --start-time "${told:-0}" --out "$work/then"
check "that start time repeats the run" 'diff -r -q "$work/now" "$work/then" >/dev/null'

finish
