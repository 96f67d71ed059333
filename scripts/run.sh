#!/usr/bin/env bash
# Runs the saver: the native saver full screen on the current X display (any key ends it; arguments
# go to it), or with --wine the Windows .scr under Wine (arguments go to it: default /s, /c opens the
# settings), or, with no display, the headless renderer's demo animation. With --web [PORT] it serves
# the browser build on 127.0.0.1 instead.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh

# --web [PORT]: the browser build, served on this machine only.
if [ "${1:-}" = "--web" ]; then
  port="${2:-8080}"
  [[ "$port" =~ ^[0-9]{1,5}$ ]] && [ "$port" -ge 1 ] && [ "$port" -le 65535 ] || { echo "run: bad port: $port" >&2; exit 2; }
  emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
  cmake --build build/web >/dev/null
  echo "run: Taluvex in the browser at http://127.0.0.1:$port/ (Ctrl+C stops the server)"
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build/web/page
fi

bash scripts/build.sh --no-sanitizers >/dev/null

wine=false
if [ "${1:-}" = "--wine" ]; then
  wine=true
  shift
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1 && ! $wine; then
  echo "run: starting the native saver full screen (any key or a pointer move ends it)"
  exec "$root/build/host/taluvex" "$@"
fi

if [ -n "${DISPLAY:-}" ] && xdpyinfo >/dev/null 2>&1; then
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
  echo "run: starting the saver under Wine (any key or a pointer move ends it)"
  exec wine "$root/build/win32/taluvex.scr" "${@:-/s}"
fi

out="$root/build/demo"
echo "run: no X display here, so the renderer draws a demo animation instead"
build/host/tools/taluvex-render animate --screen 800x600 --frames 240 --start-time "$(date +%s)" --fps 30 \
  --frame-list 0,30,60,90,120,150,180,210,239 --set onColor=1 --set LifeTimeOneFig=20 --set CountStepMorphing=40 \
  --out "$out"
echo "run: frames written to $out"
