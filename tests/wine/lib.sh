# shellcheck shell=bash
# Shared shell library of the Wine end-to-end tests: a private Xvfb display, the build's own Wine
# prefix, waits with deadlines, screenshots, real X input, and the clean-up of exactly what was started.
#
# Use from a bash test script:
#   source tests/wine/lib.sh
#   lib_init BUILD_DIR NAME        # scratch and artefact folders, the clean-up trap
#   xvfb_start 1024 768 24         # exports DISPLAY
#   wine_prefix                    # exports WINEPREFIX, makes the prefix once
#   wine_start taluvex.scr /s      # sets WINE_PID
#   wait_exit "$WINE_PID" 10 || fail "still running"; echo "$EXIT_CODE"
# Every function that waits takes a deadline in seconds and returns non-zero when it passes.

set -u

LIB_SOURCE=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd) # the source tree the tests belong to

LIB_PIDS=()        # processes started through this library, ended by id on exit
LIB_BUILD=""       # the cross build folder the test runs against
LIB_TMP=""         # scratch folder of this test run, removed on exit
LIB_ARTEFACTS=""   # screenshots and logs kept after the run
LIB_XVFB_PID=""    # the Xvfb of this run
WINE_PID=""        # the last process started by wine_start
EXIT_CODE=""       # exit code found by the last successful wait_exit
WINDOW_ID=""       # X window found by the last successful wait_window

# Prints the message and ends the test with failure; the trap cleans up.
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Prints a progress note to the test's log.
note() {
    echo "-- $*"
}

# Sets up the run: BUILD_DIR is the cross build, NAME names the artefact folder.
lib_init() {
    LIB_BUILD=$(cd "$1" && pwd) || fail "no build folder $1"
    mkdir -p "$LIB_BUILD/wine/artefacts/$2"
    LIB_ARTEFACTS="$LIB_BUILD/wine/artefacts/$2"
    LIB_TMP=$(mktemp -d "$LIB_BUILD/wine/run.XXXXXX")
    export WINEDEBUG=-all
    trap lib_cleanup EXIT
}

# Ends what this run started, by id, then removes the scratch folder.
lib_cleanup() {
    local status=$?
    if [ -n "${WINEPREFIX:-}" ] && [ -d "${WINEPREFIX:-}" ]; then
        wineserver -k >/dev/null 2>&1
    fi
    local pid
    for pid in "${LIB_PIDS[@]}"; do
        is_own "$pid" && kill "$pid" 2>/dev/null
    done
    for pid in "${LIB_PIDS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    [ -n "$LIB_TMP" ] && rm -rf "$LIB_TMP"
    exit "$status"
}

# True while PID is still this shell's own, a child or a child's descendant: an id whose process
# ended and was reaped may already belong to another test's process, which a kill by that id would end.
is_own() {
    local pid=$1 stat
    while [ "$pid" -gt 1 ] 2>/dev/null; do
        stat=$(cat "/proc/$pid/stat" 2>/dev/null) || return 1
        stat=${stat##*) }
        # shellcheck disable=SC2086
        set -- $stat
        pid=${2:-0}
        [ "$pid" = "$$" ] && return 0
    done
    return 1
}

# Remembers a process started by the caller so that the clean-up ends it.
lib_track() {
    LIB_PIDS+=("$1")
}

# True while the process runs (a child that has ended but not been reaped counts as ended).
process_alive() {
    local state
    state=$(awk '{print $3}' "/proc/$1/stat" 2>/dev/null) || return 1
    [ -n "$state" ] && [ "$state" != "Z" ] && [ "$state" != "X" ]
}

# Waits up to DEADLINE seconds for the child PID to end; sets EXIT_CODE.
wait_exit() {
    local pid=$1 deadline=$(( $(date +%s%N) + ${2} * 1000000000 ))
    while process_alive "$pid"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
    wait "$pid" 2>/dev/null
    # shellcheck disable=SC2034 # the child's status, for the scripts that source this
    EXIT_CODE=$?
    return 0
}

# Runs COMMAND... again and again until it succeeds or DEADLINE seconds pass.
wait_until() {
    local deadline=$(( $(date +%s%N) + ${1} * 1000000000 ))
    shift
    until "$@"; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Starts an Xvfb of WIDTH x HEIGHT at DEPTH bits on a free display and exports DISPLAY; further
# arguments go to Xvfb.
xvfb_start() {
    local fifo="$LIB_TMP/displayfd"
    : > "$fifo"
    Xvfb -displayfd 5 -screen 0 "${1}x${2}x${3}" -nolisten tcp -noreset "${@:4}" 5>"$fifo" 2>"$LIB_TMP/xvfb.log" &
    LIB_XVFB_PID=$!
    lib_track "$LIB_XVFB_PID"
    wait_until 20 grep -q '^[0-9][0-9]*$' "$fifo" || fail "Xvfb did not start: $(cat "$LIB_TMP/xvfb.log")"
    DISPLAY=":$(head -n 1 "$fifo")"
    export DISPLAY
    note "Xvfb ${1}x${2}x${3} on $DISPLAY"
}

# The locale wine runs in: the Russian one the saver's texts are written for, unless the caller names
# another in TALUVEX_WINE_LOCALE (a Western one, whose ANSI code page has no Cyrillic letters).
WINE_LOCALE=${TALUVEX_WINE_LOCALE:-ru_RU.UTF-8}

# Runs wine in WINE_LOCALE.
wine_cmd() {
    LANG=$WINE_LOCALE LC_ALL=$WINE_LOCALE wine "$@"
}

# Exports WINEPREFIX (under the build folder) and makes the prefix on first use: a 32-bit prefix,
# Direct3D on the GDI renderer, no Mono or Gecko installers, and a crash written to the log instead of a dialog.
wine_prefix() {
    export WINEPREFIX="$LIB_BUILD/wine/prefix"
    export WINEARCH=win32
    export WINEDLLOVERRIDES="mscoree,mshtml="
    local name=${WINE_LOCALE%%.*}
    locale -a 2>/dev/null | grep -qi "^$name\.utf-\?8$" || fail "the $WINE_LOCALE locale is not generated"
    (
        flock 9
        if [ ! -f "$WINEPREFIX/.taluvex-ready-2" ]; then
            note "making the Wine prefix $WINEPREFIX"
            LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8 wineboot -i >"$LIB_TMP/wineboot.log" 2>&1 || exit 1
            wine_cmd reg add 'HKCU\Software\Wine\Direct3D' /v renderer /d gdi /f >>"$LIB_TMP/wineboot.log" 2>&1 || exit 1
            wine_cmd reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f \
                >>"$LIB_TMP/wineboot.log" 2>&1 || exit 1
            wineserver -w
            touch "$WINEPREFIX/.taluvex-ready-2"
        fi
    ) 9>"$LIB_BUILD/wine/prefix.lock" || fail "could not make the Wine prefix: $(cat "$LIB_TMP/wineboot.log")"
}

# Starts PROGRAM ARGS... under wine in the background, output to the artefact folder; sets WINE_PID.
wine_start() {
    wine_cmd "$@" >>"$LIB_ARTEFACTS/wine.log" 2>&1 &
    WINE_PID=$!
    lib_track "$WINE_PID"
}

# Runs PROGRAM ARGS... under wine to its end and returns its exit code.
wine_run() {
    wine_cmd "$@" 2>>"$LIB_ARTEFACTS/wine.log"
}

# Copies PROGRAM into a folder of its own beside the cross build's fault-injecting ddraw.dll, which
# reads the TALUVEX_DDRAW_* variables the caller exported; sets FAULTY_PROGRAM to the copy and
# DDRAW_LOG to the (emptied) log the DLL writes. Run the copy through with_faulty_ddraw.
FAULTY_PROGRAM=""  # the copy of the program that loads the test ddraw.dll
DDRAW_LOG=""       # what the test ddraw.dll saw
faulty_ddraw_copy() {
    local folder="$LIB_TMP/faulty"
    mkdir -p "$folder"
    cp "$1" "$LIB_BUILD/tests/ddraw/ddraw.dll" "$folder/"
    # shellcheck disable=SC2034 # the copy to run, for the scripts that source this
    FAULTY_PROGRAM="$folder/$(basename "$1")"
    DDRAW_LOG="$LIB_TMP/ddraw.log"
    : > "$DDRAW_LOG"
    export TALUVEX_DDRAW_LOG
    TALUVEX_DDRAW_LOG=$(wine_path "$DDRAW_LOG")
}

# Runs COMMAND... with Wine loading a ddraw.dll beside the program before the system's.
with_faulty_ddraw() {
    WINEDLLOVERRIDES="ddraw=n,b;$WINEDLLOVERRIDES" "$@"
}

# Writes a REG_SZ value: reg_set KEY NAME TEXT (KEY below HKCU).
reg_set() {
    wine_cmd reg add "HKCU\\$1" /v "$2" /t REG_SZ /d "$3" /f >/dev/null 2>>"$LIB_ARTEFACTS/wine.log" \
        || fail "reg add $1 $2"
}

# Removes a key below HKCU with all its values; a missing key is fine.
reg_delete_key() {
    wine_cmd reg delete "HKCU\\$1" /f >/dev/null 2>&1
    return 0
}

# Waits up to DEADLINE seconds for an X window whose title is exactly TITLE; sets WINDOW_ID.
wait_window() {
    local title=$1 deadline=$(( $(date +%s%N) + ${2} * 1000000000 ))
    WINDOW_ID=""
    until WINDOW_ID=$(xdotool search --name "^${title}\$" 2>/dev/null | head -n 1) && [ -n "$WINDOW_ID" ]; do
        [ "$(date +%s%N)" -lt "$deadline" ] || return 1
        sleep 0.05
    done
}

# Takes a screenshot of the whole screen into FILE (PNG).
screenshot() {
    import -window root "$1" 2>>"$LIB_TMP/import.log"
}

# The largest channel value of the region W x H + X + Y of IMAGE (0 means all black).
region_max() {
    /usr/bin/convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -format '%[max]' info:
}

# The largest channel value of IMAGE outside the rectangle W x H + X + Y.
outside_max() {
    /usr/bin/convert "$1" -fill black -draw "rectangle $4,$5 $(( $4 + $2 - 1 )),$(( $5 + $3 - 1 ))" \
        -format '%[max]' info:
}

# The box "LEFT TOP WIDTH HEIGHT" of the non-black pixels of the region W x H + X + Y of IMAGE,
# relative to the region ("0 0 0 0" when it is all black).
drawn_box() {
    local box left top width height
    box=$(/usr/bin/convert "$1" -crop "${2}x${3}+${4}+${5}" +repage -bordercolor black -border 1 -trim \
        -format '%X %Y %w %h' info: 2>/dev/null) || { echo "0 0 0 0"; return; }
    read -r left top width height <<<"${box//+/}"
    echo "$((left - 1)) $((top - 1)) $width $height"
}

# Presses and releases KEY (xdotool key name) on the focused window through the XTEST extension.
send_key() {
    xdotool key "$1"
}

# Moves the pointer to screen position X, Y through the XTEST extension and waits until the server
# has it there (the position is read afresh at every try).
pointer_to() {
    xdotool mousemove "$1" "$2" || return 1
    wait_until 5 pointer_is "$1" "$2"
}

# True while the pointer is at screen position X, Y.
pointer_is() {
    [ "$(pointer_at)" = "$1 $2" ]
}

# The pointer's screen position as "X Y".
pointer_at() {
    xdotool getmouselocation --shell | awk -F= '/^X=/{x=$2} /^Y=/{y=$2} END{print x, y}'
}

# The Windows form (Z: drive) of a Unix path.
wine_path() {
    local path=$1
    echo "Z:${path//\//\\}"
}

# The text a #define of HEADER (a path below the source tree) gives NAME, its C escapes undone.
define_text() {
    sed -n "s/^#define $2 \"\([^\"]*\)\".*/\1/p" "$LIB_SOURCE/$1" | sed 's/\\\\/\\/g'
}

# The text of the product's fixed name NAME (a #define of resources/product.h).
product_text() {
    define_text resources/product.h "$1"
}

# Removes both registry keys of the saver's settings, so that a run starts from the defaults.
clear_settings() {
    reg_delete_key "$(product_text TALUVEX_SETTINGS_KEY)"
    reg_delete_key "$(product_text TALUVEX_FALLBACK_KEY)"
}

# "WIDTH HEIGHT LEFT TOP" of the drawing area on a SCREEN_W x SCREEN_H screen at ZOOM percent.
draw_area() {
    local width=$(( $1 * $3 / 100 )) height=$(( $2 * $3 / 100 ))
    echo "$width $height $(( ($1 - width) / 2 )) $(( ($2 - height) / 2 ))"
}

# Starts an Xorg of the configuration file CONFIG on a free display, tracked for the cleanup, and
# exports DISPLAY once it answers.
xorg_launch() {
    local fifo="$LIB_TMP/displayfd"
    mkdir -p "$LIB_TMP/xorg.d"
    : > "$fifo"
    Xorg -displayfd 5 -config "$1" -configdir "$LIB_TMP/xorg.d" -noreset -nolisten tcp -novtswitch -sharevts \
        -logfile "$LIB_TMP/xorg.log" 5>"$fifo" >"$LIB_TMP/xorg.out" 2>&1 &
    LIB_XVFB_PID=$!
    lib_track "$LIB_XVFB_PID"
    wait_until 20 grep -q '^[0-9][0-9]*$' "$fifo" || fail "Xorg did not start: $(tail -5 "$LIB_TMP/xorg.log")"
    DISPLAY=":$(head -n 1 "$fifo")"
    export DISPLAY
}

# Starts an Xorg of two WIDTH x HEIGHT heads side by side (the dummy driver, joined by Xinerama, which
# Wine lists as two monitors) on a free display and exports DISPLAY.
xorg_two_heads_start() {
    local config="$LIB_TMP/xorg.conf" head
    {
        printf 'Section "ServerFlags"\n  Option "AutoAddDevices" "false"\n  Option "Xinerama" "on"\nEndSection\n'
        printf 'Section "Monitor"\n  Identifier "m"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\nEndSection\n'
        for head in 0 1; do
            printf 'Section "Device"\n  Identifier "d%s"\n  Driver "dummy"\n  VideoRam 64000\nEndSection\n' "$head"
            printf 'Section "Screen"\n  Identifier "s%s"\n  Device "d%s"\n  Monitor "m"\n  DefaultDepth 24\n' "$head" "$head"
            printf '  SubSection "Display"\n    Depth 24\n    Modes "%sx%s"\n    Virtual %s %s\n  EndSubSection\nEndSection\n' \
                "$1" "$2" "$1" "$2"
        done
        printf 'Section "ServerLayout"\n  Identifier "l"\n  Screen 0 "s0"\n  Screen 1 "s1" RightOf "s0"\nEndSection\n'
    } > "$config"
    xorg_launch "$config"
    note "Xorg with two heads of ${1}x${2} on $DISPLAY"
}
