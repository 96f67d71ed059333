# shellcheck shell=bash
# Shared shell library of the native saver's X tests, over the Wine tests' library: a private Xvfb,
# waits with deadlines, screenshots, real input, and the clean-up of exactly what was started.
#
#   source tests/x11/lib.sh
#   x11_init BUILD_DIR NAME     # TALUVEX, RENDER, XPROBE from the build; scratch folder; clean-up trap
#   xvfb_start 1024 768 24      # exports DISPLAY (from the Wine library)
#   saver_start ARGS...         # sets SAVER_PID; output in $LIB_TMP/saver.log
#   setting_args Name=V ...     # SAVER_SETTINGS and RENDER_SETTINGS: the same values for both programs
#   xorg_heads_start P WxH+X+Y ...  # an Xorg of RandR heads, head P (or none) the primary; exports DISPLAY

source "$(dirname "${BASH_SOURCE[0]}")/../wine/lib.sh"

TALUVEX=""   # the saver under test
RENDER=""    # the headless renderer of the same build
XPROBE=""    # the tests' window helper
SAVER_PID="" # the last saver started
SAVER_SETTINGS=()  # options of the saver from the last setting_args
RENDER_SETTINGS=() # the renderer's --set options for the same values

x11_init() {
    LIB_BUILD=$(cd "$1" && pwd) || fail "no build folder $1"
    TALUVEX="$LIB_BUILD/taluvex"
    # shellcheck disable=SC2034 # the renderer, for the scripts that source this
    RENDER="$LIB_BUILD/tools/taluvex-render"
    XPROBE="$LIB_BUILD/tests/xprobe"
    LIB_ARTEFACTS="$LIB_BUILD/x11/artefacts/$2"
    mkdir -p "$LIB_ARTEFACTS"
    LIB_TMP=$(mktemp -d "/tmp/taluvex-x11.XXXXXX")
    export XDG_CONFIG_HOME="$LIB_TMP/config"
    unset XSCREENSAVER_WINDOW
    trap lib_cleanup EXIT
}

# Starts the saver with ARGS in the background; sets SAVER_PID.
saver_start() {
    "$TALUVEX" "$@" >>"$LIB_TMP/saver.log" 2>&1 &
    SAVER_PID=$!
    lib_track "$SAVER_PID"
}

# Turns stored settings Name=Value into the saver's options (the option each name has in the
# settings table) and the renderer's --set options.
setting_args() {
    local setting name option
    SAVER_SETTINGS=() RENDER_SETTINGS=()
    for setting in "$@"; do
        name=${setting%%=*}
        option=$(grep -o "{\"$name\", \"[a-z0-9-]*\"" "$(dirname "${BASH_SOURCE[0]}")/../../settings/settings.cpp" | cut -d'"' -f4)
        [ -n "$option" ] || fail "no option for $name"
        SAVER_SETTINGS+=("--$option" "${setting#*=}")
        RENDER_SETTINGS+=(--set "$setting")
    done
}

# Makes a plain window of WxH with the helper; sets WINDOW_ID.
probe_window() {
    "$XPROBE" window "$@" >"$LIB_TMP/probe.id" &
    lib_track $!
    wait_until 10 grep -q '^[0-9][0-9]*$' "$LIB_TMP/probe.id" || fail "the helper made no window"
    WINDOW_ID=$(head -n 1 "$LIB_TMP/probe.id")
}

# Runs the helper with ARGS while the saver is held still between two frames, up to five times
# until it succeeds; its output goes to $LIB_TMP/shown. Returns the last run's status.
probe_held() {
    local found=1
    for _ in 1 2 3 4 5; do
        kill -STOP "$SAVER_PID"
        "$XPROBE" "$@" >"$LIB_TMP/shown"
        found=$?
        kill -CONT "$SAVER_PID"
        [ "$found" = 0 ] && break
        sleep 0.3
    done
    return "$found"
}

# Prints the product's fact TALUVEX_NAME as its header defines it: product_fact WINDOW_TITLE.
product_fact() {
    sed -n "s/^#define TALUVEX_$1 \"\(.*\)\".*/\1/p" "$(dirname "${BASH_SOURCE[0]}")/../../resources/product.h"
}

# Prints the path of the key file the saver reads when it runs on its own, under the test's
# XDG_CONFIG_HOME, and makes its folder.
key_file() {
    local program
    program=$(product_fact PROGRAM)
    mkdir -p "$XDG_CONFIG_HOME/$program"
    printf '%s\n' "$XDG_CONFIG_HOME/$program/$program.conf"
}

# Prints the id of the display's root window.
root_window() {
    xwininfo -root | awk '/Window id:/ { print $4 }'
}

# Fails unless the saver ends within DEADLINE seconds with STATUS.
expect_exit() {
    wait_exit "$SAVER_PID" "$1" || fail "the saver still runs after $1 s: $(cat "$LIB_TMP/saver.log")"
    [ "$EXIT_CODE" = "$2" ] || fail "the saver ended with $EXIT_CODE, not $2: $(cat "$LIB_TMP/saver.log")"
}

# Fails when a shared-memory segment made by process PID is still there.
expect_no_segment_of() {
    if ipcs -m -p | awk -v pid="$1" '$3 == pid { found = 1 } END { exit !found }'; then
        fail "a shared-memory segment of process $1 is left: $(ipcs -m -p)"
    fi
}

# Fails unless every shared-memory segment of process PID is already marked for removal.
expect_segments_marked() {
    local id mode
    for id in $(ipcs -m -p | awk -v pid="$1" '$3 == pid { print $1 }'); do
        mode=$(ipcs -m -i "$id" | sed -n 's/^mode=\([0-7]*\).*/\1/p')
        [ -n "$mode" ] && (( 8#$mode & 8#1000 )) || fail "segment $id of process $1 is not marked for removal"
    done
}

# Starts an Xorg on a free display whose one screen shows the heads WxH+X+Y given, in that order as
# the dummy driver's RandR outputs DUMMY0, DUMMY1, ..., with output number PRIMARY (or none) as
# RandR's primary; exports DISPLAY.
xorg_heads_start() {
    local primary=$1 config="$LIB_TMP/xorg.conf" head width=0 height=0 n=0
    shift
    local layout=() modes=()
    for head in "$@"; do
        [[ $head =~ ^([0-9]+)x([0-9]+)\+([0-9]+)\+([0-9]+)$ ]] || fail "no head $head"
        (( BASH_REMATCH[1] + BASH_REMATCH[3] > width )) && width=$((BASH_REMATCH[1] + BASH_REMATCH[3]))
        (( BASH_REMATCH[2] + BASH_REMATCH[4] > height )) && height=$((BASH_REMATCH[2] + BASH_REMATCH[4]))
        modes+=("${BASH_REMATCH[1]}x${BASH_REMATCH[2]}")
        layout+=(--output "DUMMY$n" --mode "${modes[n]}" --pos "${BASH_REMATCH[3]}x${BASH_REMATCH[4]}")
        n=$((n + 1))
    done
    {
        printf 'Section "ServerFlags"\n  Option "AutoAddDevices" "false"\nEndSection\n'
        printf 'Section "Monitor"\n  Identifier "m"\n  HorizSync 5.0-1000.0\n  VertRefresh 5.0-200.0\nEndSection\n'
        printf 'Section "Device"\n  Identifier "d"\n  Driver "dummy"\n  VideoRam 256000\nEndSection\n'
        printf 'Section "Screen"\n  Identifier "s"\n  Device "d"\n  Monitor "m"\n  DefaultDepth 24\n'
        printf '  SubSection "Display"\n    Depth 24\n    Virtual %s %s\n  EndSubSection\nEndSection\n' "$width" "$height"
    } > "$config"
    xorg_launch "$config"
    for ((head = 1; head < n; head++)); do
        xrandr --addmode "DUMMY$head" "${modes[head]}" || fail "no mode ${modes[head]} for DUMMY$head"
    done
    xrandr --fb "${width}x$height" "${layout[@]}" || fail "cannot lay out the heads $*"
    if [ "$primary" = none ]; then
        xrandr --noprimary
    else
        xrandr --output "DUMMY$primary" --primary
    fi || fail "cannot set the primary output"
    [ "$(xrandr --listmonitors | head -n 1)" = "Monitors: $n" ] || fail "not $n monitors: $(xrandr --listmonitors)"
    note "Xorg with heads $* (primary: $primary) on $DISPLAY: $(xrandr --listmonitors | tail -n +2 | tr -s ' ' | tr '\n' ';')"
}
