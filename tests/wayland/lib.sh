# Shared shell library of the native saver's Wayland tests, over the X tests' library: a headless
# compositor on a runtime folder of its own (sway as an unprivileged user, or weston), waits for its
# socket and outputs with deadlines, each output read back exactly, and real key input.
#
#   source tests/wayland/lib.sh
#   wayland_init BUILD_DIR NAME       # as x11_init; no X display in the environment
#   sway_start WxH [WxH]              # sway with these outputs side by side; exports WAYLAND_DISPLAY
#   weston_start WxH                  # weston with one output of that size; exports WAYLAND_DISPLAY
#   mutter_start WxH                  # headless mutter on a session bus of its own, as the compositor's
#                                     # user; exports WAYLAND_DISPLAY and DBUS_SESSION_BUS_ADDRESS
#                                     # (an empty WxH: no monitor of its own)
#   as_session_user COMMAND...        # COMMAND as that user on mutter's bus (which takes no other user);
#                                     # exec_as_session_user becomes it
#   user_program PROGRAM              # a copy that user may run, wherever the build is; prints its path
#   pipewire_start                    # PipeWire and its session manager for mutter's session
#   cast_start                        # PipeWire and a screen cast of mutter's monitor (sets CAST_NODE)
#   cast_is FILE                      # true when a frame of the cast equals FILE pixel for pixel
#   grab OUTPUT FILE                  # the output as a PNG (sway)
#   press_key                         # a key pressed and held (sway)
#   same_image A B                    # true when the two images are equal pixel for pixel
#   saver_frames WxH N FRAMES ARGS... # the saver's frames, the renderer's last in $LIB_TMP/expected.png

source "$(dirname "${BASH_SOURCE[0]}")/../x11/lib.sh"

COMPOSITOR_USER="" # who runs the compositor: never root, which sway refuses

# The scratch folder and the clean-up of x11_init, the user the compositor runs as (made when run
# as root), and a runtime folder of its own that the tests' programs share.
wayland_init() {
    x11_init "$1" "$2"
    unset DISPLAY WAYLAND_DISPLAY WAYLAND_SOCKET SWAYSOCK
    chmod 755 "$LIB_TMP"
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
user_program() {
    local copy="$LIB_TMP/bin/${1##*/}"
    mkdir -p "$LIB_TMP/bin"
    [ -x "$copy" ] || cp "$1" "$copy" || fail "cannot copy $1 for $COMPOSITOR_USER"
    chmod 755 "$LIB_TMP/bin" "$copy"
    printf '%s\n' "$copy"
}

# Becomes COMMAND as the compositor's user with only what a compositor needs in its environment, in
# its home (the folder the test runs in may be closed to it); run in the background, its process id
# is the command's, so the clean-up ends the command itself.
exec_as_compositor_user() {
    cd "$LIB_TMP/home" || fail "cannot enter $LIB_TMP/home"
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
    : >"$config"
    for size in "$@"; do
        printf 'output HEADLESS-%d resolution %s position %d 0\n' "$i" "$size" "$x" >>"$config"
        x=$((x + ${size%x*}))
        i=$((i + 1))
    done
    exec_as_compositor_user WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=$# WLR_LIBINPUT_NO_DEVICES=1 \
        sway -c "$config" >"$LIB_TMP/sway.log" 2>&1 &
    lib_track $!
    wait_until 20 socket_ready wayland-1 || fail "sway made no socket: $(tail -n 20 "$LIB_TMP/sway.log")"
    export WAYLAND_DISPLAY=wayland-1
    SWAYSOCK=$(ls "$XDG_RUNTIME_DIR"/sway-ipc.*.sock 2>/dev/null | head -n 1)
    export SWAYSOCK
    wait_until 20 sway_outputs_ready $# || fail "sway has not $# outputs: $(swaymsg -t get_outputs 2>&1 | head -n 40)"
}

# Starts a headless weston with the pixman renderer and one output of WxH; waits for its socket.
weston_start() {
    weston --backend=headless-backend.so --use-pixman --debug --socket=wayland-weston --width="${1%x*}" \
        --height="${1#*x}" >"$LIB_TMP/weston.log" 2>&1 &
    lib_track $!
    wait_until 20 socket_ready wayland-weston || fail "weston made no socket: $(tail -n 20 "$LIB_TMP/weston.log")"
    export WAYLAND_DISPLAY=wayland-weston
}

# Starts a headless mutter with one virtual monitor of WxH on a private session bus; waits for its
# socket and for its idle monitor on the bus. The clean-up ends mutter, and dbus-run-session then
# ends the bus.
mutter_start() {
    exec_as_compositor_user dbus-run-session -- sh -c 'printf "%s\n" "$DBUS_SESSION_BUS_ADDRESS" >"$XDG_RUNTIME_DIR/bus"
        printf "%s\n" $$ >"$XDG_RUNTIME_DIR/mutter.pid"
        exec mutter --headless --wayland --no-x11 --wayland-display=wayland-mutter ${0:+--virtual-monitor "$0"}' "$1" \
        >"$LIB_TMP/mutter.log" 2>&1 &
    wait_until 20 test -s "$XDG_RUNTIME_DIR/mutter.pid" || fail "mutter did not start: $(tail -n 20 "$LIB_TMP/mutter.log")"
    lib_track "$(cat "$XDG_RUNTIME_DIR/mutter.pid")"
    wait_until 20 socket_ready wayland-mutter || fail "mutter made no socket: $(tail -n 20 "$LIB_TMP/mutter.log")"
    export WAYLAND_DISPLAY=wayland-mutter
    DBUS_SESSION_BUS_ADDRESS=$(cat "$XDG_RUNTIME_DIR/bus")
    export DBUS_SESSION_BUS_ADDRESS
    wait_until 20 as_session_user gdbus call --session --dest org.gnome.Mutter.IdleMonitor \
        --object-path /org/gnome/Mutter/IdleMonitor/Core --method org.gnome.Mutter.IdleMonitor.GetIdletime \
        >/dev/null 2>&1 || fail "mutter has no idle monitor: $(tail -n 20 "$LIB_TMP/mutter.log")"
}

# Becomes COMMAND as the compositor's user with the session's bus and display (in the background,
# its process id is the command's); as_session_user runs it and comes back.
exec_as_session_user() {
    exec_as_compositor_user DBUS_SESSION_BUS_ADDRESS="$DBUS_SESSION_BUS_ADDRESS" WAYLAND_DISPLAY="$WAYLAND_DISPLAY" "$@"
}

as_session_user() {
    (exec_as_session_user "$@")
}

# Starts PipeWire with its session manager for mutter's session; waits for its socket.
pipewire_start() {
    exec_as_session_user pipewire >"$LIB_TMP/pipewire.log" 2>&1 &
    lib_track $!
    wait_until 20 socket_ready pipewire-0 || fail "PipeWire made no socket: $(tail -n 20 "$LIB_TMP/pipewire.log")"
    exec_as_session_user wireplumber >"$LIB_TMP/wireplumber.log" 2>&1 &
    lib_track $!
}

# PipeWire, then a screen cast of mutter's primary monitor; waits for the cast's PipeWire node.
CAST_NODE=""
cast_start() {
    pipewire_start
    exec_as_session_user "$(user_program "$LIB_BUILD/tests/mutterctl")" cast >"$LIB_TMP/cast" 2>"$LIB_TMP/cast.log" &
    lib_track $!
    wait_until 20 test -s "$LIB_TMP/cast" || fail "no screen cast from mutter: $(cat "$LIB_TMP/cast.log")"
    CAST_NODE=$(head -n 1 "$LIB_TMP/cast")
}

# One frame of the cast into the user's home (where that user may write), compared with FILE.
cast_is() {
    rm -f "$LIB_TMP/home/cast.png"
    as_session_user timeout 10 gst-launch-1.0 -q pipewiresrc path="$CAST_NODE" num-buffers=1 ! videoconvert ! pngenc \
        ! filesink location="$LIB_TMP/home/cast.png" >>"$LIB_TMP/cast.log" 2>&1 \
        && same_image "$LIB_TMP/home/cast.png" "$1"
}

# The output OUTPUT of sway into FILE.
grab() {
    grim -o "$1" "$2" 2>>"$LIB_TMP/grim.log"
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
