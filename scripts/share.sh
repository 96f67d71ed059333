#!/usr/bin/env bash
# Measures what the Linux saver costs on Wayland and on X, one after the other in one run: the
# processor time of the saver and of its compositor or X server (every thread, from
# /proc/PID/task/*/schedstat, in milliseconds) over SECONDS after 2 seconds of warming up, each on a
# core of its own, on a simulated clock so that all draw the same frames. Wayland is a headless
# sway and a headless weston, both with the pixman renderer (as an unprivileged user, which sway
# needs), X an Xvfb. Each server is first measured alone over as long, so that its own cost with no
# client (headless sway's output repaints on a timer of its own; an idle weston or Xvfb sleeps) is
# told apart from the saver's. $SHARE_SERVERS picks and orders the servers (default "sway weston x"),
# $SHARE_CORES the server's core and the saver's (default "2 3"), so that runs beside it keep off them.
#   share.sh [TALUVEX] [WxH] [SECONDS] [saver options...]   (default build/host/taluvex 1920x1080 20)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
saver=$(readlink -f "${1:-$root/build/host/taluvex}")
size=${2:-1920x1080}
seconds=${3:-20}
shift $(($# < 3 ? $# : 3))
options=(--start-time 1700000000 --clock-rate 60 "$@")
read -r server_core saver_core <<<"${SHARE_CORES:-2 3}"

tmp=$(mktemp -d)
chmod 755 "$tmp"
pids=()
# Ends the saver, then its server, so that the saver never sees its server go.
stop_all() {
    local i
    for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
        kill "${pids[i]}" 2>/dev/null || true
        wait "${pids[i]}" 2>/dev/null || true
    done
    pids=()
}
trap 'stop_all; rm -rf "$tmp"' EXIT

user=$(id -un)
if [ "$(id -u)" -eq 0 ]; then
    user=taluvex-saver
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /bin/sh "$user"
fi
export XDG_RUNTIME_DIR="$tmp/runtime"
mkdir -p "$XDG_RUNTIME_DIR" "$tmp/home"
chown "$user" "$XDG_RUNTIME_DIR" "$tmp/home"
chmod 700 "$XDG_RUNTIME_DIR"

# Milliseconds on a processor so far, over every thread of process $1.
milliseconds() {
    cat /proc/"$1"/task/*/schedstat | awk '{ sum += $1 } END { printf "%d", sum / 1000000 }'
}
wait_for() {
    for _ in $(seq 200); do [ -e "$1" ] && return 0; sleep 0.1; done
    echo "share: $1 did not appear" >&2
    exit 1
}
# The saver's and the server's milliseconds over the measured seconds: "SAVER SERVER".
measure() {
    sleep 2
    local saver0 server0
    saver0=$(milliseconds "$1")
    server0=$(milliseconds "$2")
    sleep "$seconds"
    echo "$(($(milliseconds "$1") - saver0)) $(($(milliseconds "$2") - server0))"
}
# The server's milliseconds over the measured seconds with no client.
measure_alone() {
    sleep 2
    local server0
    server0=$(milliseconds "$1")
    sleep "$seconds"
    echo "$(($(milliseconds "$1") - server0))"
}
report() {
    awk -v name="$1" -v saver="$2" -v server="$3" -v s="$seconds" -v other="$4" -v alone="$5" \
        'BEGIN { printf "%-8s saver %5d ms, %-7s %5d ms: %.2f %% of a core; %s alone %d ms, %.2f %% without it\n",
                 name, saver, other, server, (saver + server) / s / 10, other, alone, (saver + server - alone) / s / 10 }'
}

run_as=(env -i HOME="$tmp/home" XDG_RUNTIME_DIR="$XDG_RUNTIME_DIR" PATH=/usr/bin:/bin)
[ "$(id -u)" -ne 0 ] || run_as=(setpriv --reuid="$user" --regid="$user" --clear-groups "${run_as[@]}")

# The saver on the compositor whose socket is $1 (name, process, label as reported).
measure_wayland() {
    local socket=$1 server=$2 name=$3 alone saver_ms server_ms
    wait_for "$XDG_RUNTIME_DIR/$socket"
    chmod 755 "$XDG_RUNTIME_DIR"
    alone=$(measure_alone "$server")
    HOME="$tmp/home" WAYLAND_DISPLAY=$socket taskset -c "$saver_core" "$saver" --platform wayland "${options[@]}" &
    pids+=($!)
    read -r saver_ms server_ms < <(measure $! "$server")
    report "$name" "$saver_ms" "$server_ms" "$name" "$alone"
    stop_all
}

run_sway() {
    printf 'output HEADLESS-1 resolution %s position 0 0\n' "$size" >"$tmp/sway.config"
    "${run_as[@]}" WLR_BACKENDS=headless WLR_RENDERER=pixman WLR_HEADLESS_OUTPUTS=1 WLR_LIBINPUT_NO_DEVICES=1 \
        taskset -c "$server_core" sway -c "$tmp/sway.config" >"$tmp/sway.log" 2>&1 &
    pids+=("$!")
    measure_wayland wayland-1 "$!" sway
}

run_weston() {
    "${run_as[@]}" taskset -c "$server_core" weston --backend=headless-backend.so --use-pixman --idle-time=0 \
        --socket=wayland-weston --width="${size%x*}" --height="${size#*x}" >"$tmp/weston.log" 2>&1 &
    pids+=("$!")
    measure_wayland wayland-weston "$!" weston
}

run_x() {
    local display xvfb alone saver_ms server_ms
    display=:$((100 + RANDOM % 400))
    taskset -c "$server_core" Xvfb "$display" -screen 0 "${size}x24" -nolisten tcp >"$tmp/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    wait_for "/tmp/.X11-unix/X${display#:}"
    alone=$(measure_alone "$xvfb")
    HOME="$tmp/home" DISPLAY=$display taskset -c "$saver_core" "$saver" --root "${options[@]}" &
    pids+=($!)
    read -r saver_ms server_ms < <(measure $! "$xvfb")
    report X "$saver_ms" "$server_ms" Xvfb "$alone"
    stop_all
}

for server in ${SHARE_SERVERS:-sway weston x}; do
    case "$server" in
        sway | weston | x) "run_$server" ;;
        *) echo "share: unknown server '$server' (sway, weston or x)" >&2; exit 2 ;;
    esac
done
