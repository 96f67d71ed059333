#!/usr/bin/env bash
# Runs the saver, setting up and building only what it runs:
#   run.sh [ARGS...]        the native saver on the current X display (ARGS go to it)
#   run.sh --wine [ARGS...] the Windows .scr under Wine (ARGS go to it: default /s, /c the settings)
#   run.sh --web [PORT]     the browser page served on 127.0.0.1 (default port 8080, else the next free)
# With no X display to reach, the headless renderer draws a demo animation instead, with the
# settings among ARGS; the saver's options that only print or store and end (--help, --version,
# --save, --install, --uninstall) need none and go to it all the same.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

mode=native
case "${1:-}" in
    --web | --wine) mode=${1#--}; shift ;;
esac

# Builds quietly: the build's output only when it fails.
build() {
    local log
    log=$(mktemp)
    echo "run: building $1"
    if ! bash scripts/build.sh "$2" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        exit 1
    fi
    rm -f "$log"
}

if [ "$mode" = web ]; then
    port="${1:-8080}"
    [[ "$port" =~ ^[0-9]{1,5}$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || { echo "run: bad port: $port" >&2; exit 2; }
    bash scripts/setup.sh web
    build "the browser page (build/web)" web
    # Binds the first free port from PORT on, naming each busy one; Ctrl+C ends it without a trace.
    exec python3 -c '
import errno, functools, http.server, sys
port, folder = int(sys.argv[1]), sys.argv[2]
handler = functools.partial(http.server.SimpleHTTPRequestHandler, directory=folder)
while True:
    try:
        server = http.server.ThreadingHTTPServer(("127.0.0.1", port), handler)
        break
    except OSError as error:
        if error.errno != errno.EADDRINUSE or port == 65535:
            sys.exit(f"run: cannot serve on port {port}: {error.strerror}")
        print(f"run: port {port} is in use, trying {port + 1}", flush=True)
        port += 1
print(f"run: Taluvex in the browser at http://127.0.0.1:{port}/ (Ctrl+C stops the server)", flush=True)
try:
    server.serve_forever()
except KeyboardInterrupt:
    pass
' "$port" build/web/page
fi

# Why the display cannot be used, or nothing when it can (xdpyinfo comes with either group).
bash scripts/setup.sh "$([ "$mode" = wine ] && echo wine || echo host)"
no_display=""
if [ -z "${DISPLAY:-}" ]; then
    no_display="no X display (DISPLAY is not set)"
elif ! xdpyinfo >/dev/null 2>&1; then
    no_display="the X display $DISPLAY cannot be reached"
fi

if [ -z "$no_display" ] && [ "$mode" = wine ]; then
    build "the Windows saver (build/win32)" wine
    export WINEPREFIX="${WINEPREFIX:-$root/build/wine-run}"
    export WINEDEBUG="${WINEDEBUG:--all}"
    # The saver's own texts are Windows-1251 Russian: Wine shows them in a Russian locale.
    export LANG=ru_RU.UTF-8 LC_ALL=ru_RU.UTF-8
    if [ ! -d "$WINEPREFIX" ]; then
        echo "run: making a Wine prefix in $WINEPREFIX"
        wineboot -i >/dev/null 2>&1
        wine reg add 'HKCU\Software\Wine\Direct3D' /v renderer /t REG_SZ /d gdi /f >/dev/null 2>&1
        wineserver -w
    fi
    [ $# -gt 0 ] || set -- /s
    case "${1,,}" in
        /s) echo "run: the Windows saver full screen under Wine (a key or a pointer move ends it)" ;;
        /c*) echo "run: the Windows saver's settings dialog under Wine (OK or Cancel closes it)" ;;
        /p*) echo "run: the Windows saver's preview under Wine (it leaves the preview empty)" ;;
        *) echo "run: taluvex.scr $* under Wine" ;;
    esac
    exec wine "$root/build/win32/taluvex.scr" "$@"
fi

[ "$mode" = native ] || bash scripts/setup.sh host
build "the Linux saver and renderer (build/host)" host

# Whether ARGS ask for one of the saver's options that only print or store and end.
ends_at_once=false
for argument in "$@"; do
    case "$argument" in
        -h | -help | --help | -version | --version | -save | --save | -install | --install | -uninstall | --uninstall)
            ends_at_once=true ;;
    esac
done

if [ -z "$no_display" ] || $ends_at_once; then
    # Say what it is about to do; nothing for the options that only print or store and end.
    said=""
    if ! $ends_at_once; then
        said="the native saver full screen (a key or a pointer move ends it)"
        previous=""
        for argument in "$@"; do
            case "$argument" in
                -window | --window) said="the native saver in a window (a key or closing the window ends it)" ;;
                -root | --root) said="the native saver on ${XSCREENSAVER_WINDOW:+window }${XSCREENSAVER_WINDOW:-the root window} (Ctrl+C ends it)" ;;
                -window-id=* | --window-id=*) said="the native saver on window ${argument#*=} (Ctrl+C ends it)" ;;
            esac
            case "$previous" in
                -window-id | --window-id) said="the native saver on window $argument (Ctrl+C ends it)" ;;
            esac
            previous=$argument
        done
    fi
    [ -z "$said" ] || echo "run: $said"
    exec "$root/build/host/taluvex" "$@"
fi

# The demo: the saver's settings, start time and clock rate among the arguments go to the renderer
# (as --set Name=Value, --start-time, --fps); the rest has no meaning there and is named.
render=(--start-time "$(date +%s)" --fps 30 --set onColor=1 --set LifeTimeOneFig=20 --set CountStepMorphing=40)
left_out=()
if [ "$mode" = wine ]; then
    left_out=("$@")
    set --
fi
while [ $# -gt 0 ]; do
    argument=$1
    shift
    name=${argument#-}
    name=${name#-}
    value=""
    case "$name" in
        *=*) value=${name#*=}; name=${name%%=*} ;;
    esac
    setting=""
    if [[ "$argument" == -* && "$name" =~ ^[a-z0-9-]+$ ]]; then
        setting=$(grep -o "{\"[A-Za-z0-9]*\", \"$name\"" settings/settings.cpp | cut -d'"' -f2 || true)
    fi
    if [ -n "$setting" ] || [ "$name" = start-time ] || [ "$name" = clock-rate ]; then
        if [ -z "$value" ]; then
            [ $# -gt 0 ] || { echo "run: $argument needs a value" >&2; exit 2; }
            value=$1
            shift
        fi
        case "$name" in
            start-time) render+=(--start-time "$value") ;;
            clock-rate) render+=(--fps "$value") ;;
            *) render+=(--set "$setting=$value") ;;
        esac
    else
        left_out+=("$argument")
    fi
done

out="$root/build/demo"
echo "run: $no_display, so the renderer draws a demo animation instead"
[ ${#left_out[@]} -eq 0 ] || echo "run: left out of the demo, which has no use for them: ${left_out[*]}"
build/host/tools/taluvex-render animate --screen 800x600 --frames 240 \
    --frame-list 0,30,60,90,120,150,180,210,239 "${render[@]}" --out "$out"
echo "run: frames written to $out"
