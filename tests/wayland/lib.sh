# shellcheck shell=bash
# Shared shell library of the native saver's Wayland tests, over the X tests' library: a headless
# compositor on a runtime folder of its own (sway, mutter or KWin as an unprivileged user, or weston),
# waits for its socket and outputs with deadlines, each output read back exactly, and real input from
# devices that are there before the saver.
#
#   source tests/wayland/lib.sh
#   wayland_init BUILD_DIR NAME       # as x11_init; no X display in the environment
#   sway_start WxH [WxH]              # sway with these outputs side by side; exports WAYLAND_DISPLAY
#   weston_start WxH                  # weston with one output of that size; exports WAYLAND_DISPLAY
#   mutter_start WxH                  # headless mutter on a session bus of its own, as the compositor's
#                                     # user; exports WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS
#                                     # (an empty WxH: no monitor of its own)
#   kwin_start WxH                    # headless KWin with one virtual output of that size on a session
#                                     # bus of its own, as the compositor's user; exports the same
#   as_session_user COMMAND...        # COMMAND as that user on the compositor's bus (mutter's and KWin's
#                                     # take no other user); exec_as_session_user becomes it
#   user_program PROGRAM              # a copy that user may run, wherever the build is; prints its path
#   pipewire_start                    # PipeWire and its session manager for mutter's session
#   cast_start                        # PipeWire and a screen cast of mutter's monitor (sets CAST_NODE)
#   cast_shot                         # a frame of the cast into $LIB_TMP/home/cast.png
#   cast_is FILE                      # true when a frame of the cast equals FILE pixel for pixel
#   grab OUTPUT FILE                  # the output as a PNG (sway)
#   screen_shot                       # the (first) output into the file named in SCREEN_SHOT (sway,
#                                     # mutter after cast_start, KWin); screen_is FILE compares it
#   press_key                         # a key pressed and held (sway)
#   input_start WxH                   # the tests' keyboard, pointer and, but on sway, touch screen, made
#                                     # now and kept (mutter: after cast_start); input_stop lets them go
#   input COMMAND...                  # each done by those devices in order: key, move X,Y, touch X,Y,
#                                     # sleep MS
#   same_image A B                    # true when the two images are equal pixel for pixel
#   saver_frames WxH N FRAMES ARGS... # the saver's frames, the renderer's last in $LIB_TMP/expected.png

source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"

COMPOSITOR_USER="" # who runs the compositor: never root, which sway refuses
COMING_UP=60       # seconds a compositor or a service of its session may take to come up on a busy machine
COMPOSITOR=""      # the compositor started: sway, weston, mutter or kwin

# The scratch folder and the clean-up of x11_init, the user the compositor runs as (made when run
# as root), and a runtime folder of its own that the tests' programs share.
wayland_init() {
    x11_init "$1" "$2"
    trap wayland_cleanup EXIT
    unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET SWAYSOCK
    chmod 755 "$LIB_TMP"
    # The saver's copy is made now, not in the job that runs it, whose children the tests look at.
    TALUVEX=$(user_program "$TALUVEX")
    if [ "$(id -u)" -eq 0 ]; then
        COMPOSITOR_USER=taluvex-saver
        # Another test may make the user at the same moment: what counts is that it is there.
        id "$COMPOSITOR_USER" >/dev/null 2>&1 || useradd --system --no-create-home --shell /bin/sh "$COMPOSITOR_USER" \
            || id "$COMPOSITOR_USER" >/dev/null 2>&1 || fail "cannot make the user $COMPOSITOR_USER"
    else
        COMPOSITOR_USER=$(id -un)
    fi
    export XDG_RUNTIME_DIR="$LIB_TMP/runtime"
    mkdir -p "$XDG_RUNTIME_DIR" "$LIB_TMP/home"
    chown "$COMPOSITOR_USER" "$XDG_RUNTIME_DIR" "$LIB_TMP/home"
    chmod 700 "$XDG_RUNTIME_DIR"
}

# A copy of PROGRAM in the scratch folder, for the compositor's user to run: the clone may sit in a
# folder other users cannot enter (mode 700, or a home of 750). Prints the copy's path.
# The copy is put in place whole, so that two made at once never run a half-written one.
user_program() {
    local copy="$LIB_TMP/bin/${1##*/}"
    mkdir -p "$LIB_TMP/bin"
    chmod 755 "$LIB_TMP/bin"
    if [ ! -x "$copy" ]; then
        cp "$1" "$copy.$BASHPID" && chmod 755 "$copy.$BASHPID" && mv -f "$copy.$BASHPID" "$copy" \
            || fail "cannot copy $1 for $COMPOSITOR_USER"
    fi
    printf '%s\n' "$copy"
}

# The processes that run in this test's runtime folder: what runs as the compositor's user, and what
# the test started with its environment, but for the test's own shell.
runtime_pids() {
    grep -lsxzF "XDG_RUNTIME_DIR=$XDG_RUNTIME_DIR" /proc/[0-9]*/environ | while read -r environ; do
        environ=${environ#/proc/}
        [ "${environ%/environ}" = "$$" ] || printf '%s\n' "${environ%/environ}"
    done
}

runtime_empty() {
    [ -z "$(runtime_pids)" ]
}

# The clean-up of x11_init, after which whatever still runs in the test's runtime folder is ended:
# a compositor's session can outlive the compositor the clean-up ended (its bus, its helpers, and
# now and then the compositor itself), and would load the machine for the tests after it.
wayland_cleanup() {
    local status=$? pid
    if [ -n "${XDG_RUNTIME_DIR:-}" ]; then
        for pid in $(runtime_pids); do
            is_own "$pid" && kill "$pid" 2>/dev/null
        done
        wait_until 2 runtime_empty
        for pid in $(runtime_pids); do
            kill -KILL "$pid" 2>/dev/null
        done
    fi
    (exit "$status")
    lib_cleanup
}

# Becomes COMMAND as the compositor's user with only what a compositor needs in its environment, in
# its home (the folder the test runs in may be closed to it), the build's programs among its words
# run from copies; run in the background, its process id is the command's, so the clean-up ends the
# command itself.
exec_as_compositor_user() {
    cd "$LIB_TMP/home" || fail "cannot enter $LIB_TMP/home"
    # The build's programs run from copies that user may enter.
    local argument arguments=()
    for argument in "$@"; do
        if [[ $argument == "$LIB_BUILD"/* ]] && [ -f "$argument" ] && [ -x "$argument" ]; then
            argument=$(user_program "$argument")
        fi
        arguments+=("$argument")
    done
    set -- "${arguments[@]}"
    if [ "$(id -u)" -eq 0 ]; then
        exec setpriv --reuid="$COMPOSITOR_USER" --regid="$COMPOSITOR_USER" --clear-groups \
            env -i HOME="$LIB_TMP/home" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" PATH=/usr/bin:/bin "$@"
    fi
    exec env -i HOME="$LIB_TMP/home" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" PATH=/usr/bin:/bin "$@"
}

socket_ready() {
    [ -S "$XDG_RUNTIME_DIR/$1" ]
}

# True once sway's tree holds a view of the saver.
tree_has_saver() {
    swaymsg -t get_tree | grep -q "\"name\": \"$(product_fact WINDOW_TITLE)\""
}

# True once sway reports COUNT outputs, all active.
sway_outputs_ready() {
    [ "$(swaymsg -t get_outputs 2>/dev/null | grep -c '"active": true')" = "$1" ]
}

# Starts a headless sway with the pixman renderer and one output per WxH given, from the left in
# that order (HEADLESS-1, HEADLESS-2, ...); waits for its socket and its outputs.
sway_start() {
    local config="$LIB_TMP/sway.config" x=0 i=1 size
    COMPOSITOR=sway
    : >"$config"
    for size in "$@"; do
        printf 'output HEADLESS-%d resolution %s position %d 0\n' "$i" "$size" "$x" >>"$config"
        x=$((x + ${size%x*}))
        i=$((i + 1))
    done
    exec_as_compositor_user WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=$# WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$config" >"$LIB_TMP/sway.log" 2>&1 &
    lib_track $!
    wait_until "$COMING_UP" socket_ready wayland-1 || fail "sway made no socket: $(tail -n 20 "$LIB_TMP/sway.log")"
    export WAYLAND_DISPLAY=wayland-1
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    export SWAYSOCK
    wait_until "$COMING_UP" sway_outputs_ready $# || fail "sway has not $# outputs: $(swaymsg -t get_outputs 2>&1 | head -n 40)"
}

# Starts a headless weston with the pixman renderer and one output of WxH; waits for its socket.
weston_start() {
    COMPOSITOR=weston
    weston --backend=headless-backend.so --use-pixman --debug --socket=wayland-weston --width="${1%x*}" \
        --height="${1#*x}" >"$LIB_TMP/weston.log" 2>&1 &
    lib_track $!
    wait_until "$COMING_UP" socket_ready wayland-weston || fail "weston made no socket: $(tail -n 20 "$LIB_TMP/weston.log")"
    export WAYLAND_DISPLAY=wayland-weston
}

# Starts a headless mutter with one virtual monitor of WxH on a private session bus; waits for its
# socket and for its idle monitor on the bus. The clean-up ends mutter, and dbus-run-session then
# ends the bus.
mutter_start() {
    COMPOSITOR=mutter
    exec_as_compositor_user dbus-run-session -- sh -c 'printf "%s\n" "$DBUS_SESSION_BUS_ADDRESS" >"$XDG_RUNTIME_DIR/bus"
        printf "%s\n" $$ >"$XDG_RUNTIME_DIR/mutter.pid"
        exec mutter --headless --wayland --no-x11 --wayland-display=wayland-mutter ${0:+--virtual-monitor "$0"}' "$1" \
        >"$LIB_TMP/mutter.log" 2>&1 &
    wait_until "$COMING_UP" test -s "$XDG_RUNTIME_DIR/mutter.pid" || fail "mutter did not start: $(tail -n 20 "$LIB_TMP/mutter.log")"
    lib_track "$(cat "$XDG_RUNTIME_DIR/mutter.pid")"
    wait_until "$COMING_UP" socket_ready wayland-mutter || fail "mutter made no socket: $(tail -n 20 "$LIB_TMP/mutter.log")"
    export WAYLAND_DISPLAY=wayland-mutter
    DBUS_SESSION_BUS_ADDRESS=$(cat "$XDG_RUNTIME_DIR/bus")
    export DBUS_SESSION_BUS_ADDRESS
    wait_until "$COMING_UP" as_session_user gdbus call --session --dest org.gnome.Mutter.IdleMonitor \
        --object-path /org/gnome/Mutter/IdleMonitor/Core --method org.gnome.Mutter.IdleMonitor.GetIdletime \
        >/dev/null 2>&1 || fail "mutter has no idle monitor: $(tail -n 20 "$LIB_TMP/mutter.log")"
}

# Starts a headless KWin with one virtual output of WxH on a private session bus, its screenshots and
# fake input open to the session's programs; waits for its socket and for its screenshot service.
# The installed kwin_wayland carries a file capability, which a process of an unprivileged user on
# this kind of machine is refused to run with: a copy without it runs. The clean-up ends KWin, and
# dbus-run-session then ends the bus.
kwin_start() {
    COMPOSITOR=kwin
    cp /usr/bin/kwin_wayland "$LIB_TMP/kwin_wayland" || fail "no kwin_wayland"
    exec_as_compositor_user QT_QPA_PLATFORM=offscreen KWIN_SCREENSHOT_NO_PERMISSION_CHECKS=1 \
        KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 dbus-run-session -- sh -c 'printf "%s\n" "$DBUS_SESSION_BUS_ADDRESS" >"$XDG_RUNTIME_DIR/bus"
        printf "%s\n" $$ >"$XDG_RUNTIME_DIR/kwin.pid"
        exec "$0" --virtual --width "$1" --height "$2" --socket wayland-kwin --no-lockscreen' \
        "$LIB_TMP/kwin_wayland" "${1%x*}" "${1#*x}" >"$LIB_TMP/kwin.log" 2>&1 &
    wait_until "$COMING_UP" test -s "$XDG_RUNTIME_DIR/kwin.pid" || fail "KWin did not start: $(tail -n 20 "$LIB_TMP/kwin.log")"
    lib_track "$(cat "$XDG_RUNTIME_DIR/kwin.pid")"
    wait_until "$COMING_UP" socket_ready wayland-kwin || fail "KWin made no socket: $(tail -n 20 "$LIB_TMP/kwin.log")"
    export WAYLAND_DISPLAY=wayland-kwin
    DBUS_SESSION_BUS_ADDRESS=$(cat "$XDG_RUNTIME_DIR/bus")
    export DBUS_SESSION_BUS_ADDRESS
    wait_until "$COMING_UP" kwin_shot "$LIB_TMP/home/screen.ppm" || fail "KWin takes no screenshot: $(tail -n 20 "$LIB_TMP/kwin.log")"
}

# KWin's screen, as it composes it, into FILE (a PPM in the user's home, where that user may write).
kwin_shot() {
    as_session_user timeout 10 "$LIB_BUILD/tests/kwinctl" shot "$1" 2>>"$LIB_TMP/kwinctl.log"
}

# Becomes COMMAND as the compositor's user with the session's bus, if it has one, and display (in the
# background, its process id is the command's); as_session_user runs it and comes back.
exec_as_session_user() {
    exec_as_compositor_user DBUS_SESSION_BUS_ADDRESS="${DBUS_SESSION_BUS_ADDRESS:-}" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$@"
}

as_session_user() {
    (exec_as_session_user "$@")
}

# Starts PipeWire with its session manager for mutter's session; waits for its socket.
pipewire_start() {
    exec_as_session_user pipewire >"$LIB_TMP/pipewire.log" 2>&1 &
    lib_track $!
    wait_until "$COMING_UP" socket_ready pipewire-0 || fail "PipeWire made no socket: $(tail -n 20 "$LIB_TMP/pipewire.log")"
    exec_as_session_user wireplumber >"$LIB_TMP/wireplumber.log" 2>&1 &
    lib_track $!
}

# PipeWire, then a screen cast of mutter's primary monitor; waits for the cast's PipeWire node.
CAST_NODE=""
cast_start() {
    pipewire_start
    exec_as_session_user "$(user_program "$LIB_BUILD/tests/mutterctl")" cast >"$LIB_TMP/cast" 2>"$LIB_TMP/cast.log" &
    lib_track $!
    wait_until "$COMING_UP" test -s "$LIB_TMP/cast" || fail "no screen cast from mutter: $(cat "$LIB_TMP/cast.log")"
    CAST_NODE=$(head -n 1 "$LIB_TMP/cast")
}

# One frame of the cast into the user's home (where that user may write): cast_shot into cast.png,
# cast_is compares it with FILE.
cast_shot() {
    rm -f "$LIB_TMP/home/cast.png"
    as_session_user timeout 10 gst-launch-1.0 -q pipewiresrc path="$CAST_NODE" num-buffers=1 ! videoconvert ! pngenc \
        ! filesink location="$LIB_TMP/home/cast.png" >>"$LIB_TMP/cast.log" 2>&1
}

cast_is() {
    cast_shot && same_image "$LIB_TMP/home/cast.png" "$1"
}

# The output OUTPUT of sway into FILE.
grab() {
    grim -o "$1" "$2" 2>>"$LIB_TMP/grim.log"
}

# The compositor's (first) output into a file of the user's home, whose name goes to SCREEN_SHOT.
SCREEN_SHOT=""
screen_shot() {
    case $COMPOSITOR in
    sway) SCREEN_SHOT=$LIB_TMP/home/screen.png && grab HEADLESS-1 "$SCREEN_SHOT" ;;
    mutter) SCREEN_SHOT=$LIB_TMP/home/cast.png && cast_shot ;;
    kwin) SCREEN_SHOT=$LIB_TMP/home/screen.ppm && kwin_shot "$SCREEN_SHOT" ;;
    *) fail "no screen to read on $COMPOSITOR" ;;
    esac
}

# True when the compositor's (first) output is FILE pixel for pixel.
screen_is() {
    screen_shot && same_image "$SCREEN_SHOT" "$1"
}

INPUT_PID=""  # the input devices' program, while it runs
INPUT_FD=""   # its commands' pipe
INPUT_DONE=0  # the commands it has been given

# Starts the tests' input devices for a layout of WxH as the session's user: wlinput's on sway and
# KWin, a remote desktop's on mutter (after cast_start, whose PipeWire its positions need); returns
# once the compositor has them. Their commands come through a pipe that this shell holds open, so
# that the program ends when input_stop closes it (or this shell ends); a program started later
# should close INPUT_FD, or the pipe stays open with it.
input_start() {
    local fifo="$LIB_TMP/input" program=("$LIB_BUILD/tests/wlinput" "${1%x*}" "${1#*x}")
    [ "$COMPOSITOR" = mutter ] && program=("$LIB_BUILD/tests/mutterctl" input)
    rm -f "$fifo"
    mkfifo "$fifo" || fail "no pipe for the input devices"
    exec {INPUT_FD}<>"$fifo"
    exec_as_session_user "${program[@]}" <"$fifo" {INPUT_FD}>&- >"$LIB_TMP/input.out" 2>"$LIB_TMP/input.log" &
    INPUT_PID=$!
    lib_track "$INPUT_PID"
    INPUT_DONE=0
    wait_until 20 grep -qx ready "$LIB_TMP/input.out" || fail "no input devices: $(cat "$LIB_TMP/input.log")"
}

input_done() {
    [ "$(grep -cx 'done' "$LIB_TMP/input.out")" -ge "$INPUT_DONE" ]
}

# Each COMMAND done by the input devices in order; returns once the compositor has taken the last.
input() {
    local command
    for command in "$@"; do
        printf '%s\n' "$command" >&"$INPUT_FD"
        INPUT_DONE=$((INPUT_DONE + 1))
    done
    wait_until 20 input_done || fail "the input devices did not do $*: $(cat "$LIB_TMP/input.log")"
}

# Lets the input devices go: their program ends at the end of its commands.
input_stop() {
    exec {INPUT_FD}>&-
    wait_exit "$INPUT_PID" 10 || fail "the input devices' program does not end"
    [ "$EXIT_CODE" = 0 ] || fail "the input devices' program ended with $EXIT_CODE: $(cat "$LIB_TMP/input.log")"
    INPUT_PID=""
}

# Presses a key and holds it for six seconds. wtype's keyboard is the seat's only one: the saver
# binds it as it comes, so the press waits half a second, and the keyboard, and with it the focus,
# goes only after the hold.
press_key() {
    wtype -s 500 -P a -s 6000 -p a &
    lib_track $!
}

# True when images A and B have the same size and the same pixels.
same_image() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

# True when the output's grab into FILE equals EXPECTED.
output_is() {
    grab "$1" "$2" && same_image "$2" "$3"
}

# The simulated clock of every run the tests compare: frames a second and the first second.
FPS=30
START=1700000000

# The renderer's whole screen of WxH at pixel size N after FRAMES frames from START + SECONDS, into
# FILE; the settings from the last setting_args.
render_screen() {
    "$RENDER" animate --screen "$1" --pixel-size "$2" --whole-screen --frames "$3" --fps $FPS \
        --start-time $((START + $4)) --frame-list $(($3 - 1)) "${RENDER_SETTINGS[@]}" --out "$LIB_TMP/render" \
        >/dev/null || fail "the renderer failed"
    mv "$LIB_TMP/render/$(printf 'frame-%06d.png' $(($3 - 1)))" "$5"
}

# Starts the saver for FRAMES frames of the simulated clock with the settings of the last
# setting_args and ARGS more, and writes the renderer's whole screen of its last frame on the first
# output (WxH, pixel size N) to $LIB_TMP/expected.png.
# Usage: saver_frames WxH N FRAMES [ARGS...]
saver_frames() {
    local screen=$1 size=$2 frames=$3
    shift 3
    saver_start --frames "$frames" --clock-rate $FPS --start-time $START "${SAVER_SETTINGS[@]}" "$@"
    render_screen "$screen" "$size" "$frames" 0 "$LIB_TMP/expected.png"
}

# The settings of a sparse, changing figure the tests compare.
figure_settings() {
    setting_args Quality=60 onColor=1 LifeTimeOneFig=3 CountStepMorphing=6 Zoom=80
}
