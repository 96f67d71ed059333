#!/usr/bin/env bash
# Installs the Debian packages (and the browser tests' npm packages) of the named groups; does nothing
# when all are there. Usage: setup.sh [host|wine|web|tests|all]... (default all)
#   host   building and running the Linux saver (GTK 4 for its settings window) and renderer, and their package
#   wine   the Windows cross build and Wine to run it, with the Russian locale its texts need
#   web    the browser build and a server for its page
#   tests  what the tests drive: Xvfb and X input, xscreensaver, Xorg's dummy driver, man, Chromium,
#          lintian and desktop-file-validate, the Wayland compositors weston, sway (with grim, wtype
#          and swayidle), mutter and KWin (with the XML of its fake input), the D-Bus tools, and
#          PipeWire with GStreamer's source to read mutter's screen; and what scripts/check.sh runs:
#          clang-format, clang-tidy, jq (to read the compile commands) and shellcheck
set -euo pipefail

host=(cmake ninja-build g++ pkg-config googletest libgtest-dev libbenchmark-dev libpng-dev
      libx11-dev libxext-dev libxfixes-dev libxrandr-dev libxinerama-dev libglib2.0-dev x11-utils
      libwayland-dev wayland-protocols libgtk-4-dev dpkg-dev file)
wine=(cmake ninja-build x11-utils locales
      g++-mingw-w64-i686-win32 gcc-mingw-w64-i686-win32 mingw-w64-i686-dev binutils-mingw-w64-i686
      wine wine32:i386)
web=(cmake ninja-build emscripten python3)
tests=(xvfb xauth xdotool x11-utils x11-apps imagemagick xserver-xorg-core xserver-xorg-video-dummy
       x11-xserver-utils libxinerama1:i386 xscreensaver man-db groff-base strace chromium nodejs
       ffmpeg weston sway grim wtype swayidle lintian desktop-file-utils mutter dbus-daemon dbus-bin
       libglib2.0-bin pipewire wireplumber gstreamer1.0-pipewire gstreamer1.0-tools
       gstreamer1.0-plugins-good kwin-wayland plasma-wayland-protocols
       clang-format clang-tidy jq shellcheck)

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(all)
packages=()
for group in "${groups[@]}"; do
    case "$group" in
        host) packages+=("${host[@]}") ;;
        wine) packages+=("${wine[@]}") ;;
        web) packages+=("${web[@]}") ;;
        tests) packages+=("${tests[@]}") ;;
        all) packages+=("${host[@]}" "${wine[@]}" "${web[@]}" "${tests[@]}"); groups+=(host wine web tests) ;;
        *) echo "setup: unknown group '$group' (host, wine, web, tests or all)" >&2; exit 2 ;;
    esac
done
wants() {
    printf '%s\n' "${groups[@]}" | grep -qx "$1"
}

sudo=""
if [ "$(id -u)" -ne 0 ]; then
    sudo="sudo"
fi

missing=()
for package in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
    [ "$status" = "install ok installed" ] || missing+=("$package")
done

if printf '%s\n' "${packages[@]}" | grep -q ':i386$' && ! dpkg --print-foreign-architectures | grep -qx i386; then
    echo "setup: adding the i386 architecture for 32-bit Wine"
    $sudo dpkg --add-architecture i386
fi

if [ ${#missing[@]} -gt 0 ]; then
    echo "setup: installing ${missing[*]}"
    $sudo apt-get update -q
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# Wine shows the Russian dialog in a Russian locale; its tests run once more in a German one, whose
# ANSI code page (1252) has no Cyrillic letters.
if wants wine; then
    for wanted in ru_RU de_DE; do
        if ! locale -a 2>/dev/null | grep -qi "^$wanted\.utf8$"; then
            echo "setup: generating the $wanted.UTF-8 locale"
            $sudo sed -i "s/^# *$wanted.UTF-8 UTF-8/$wanted.UTF-8 UTF-8/" /etc/locale.gen
            grep -q "^$wanted.UTF-8 UTF-8" /etc/locale.gen || echo "$wanted.UTF-8 UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
            $sudo locale-gen >/dev/null
        fi
    done
fi

if wants tests; then
    # npm comes with some builds of nodejs and is a package of its own in Debian's.
    if ! command -v npm >/dev/null 2>&1; then
        echo "setup: installing npm"
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends npm
    fi
    # The browser tests' npm packages, exactly as locked; install scripts are not run, so nothing
    # downloads a browser.
    web_tests="$(cd "$(dirname "$0")/.." && pwd)/web/tests"
    if ! cmp -s "$web_tests/package-lock.json" "$web_tests/node_modules/.taluvex-lock"; then
        echo "setup: installing the browser tests' npm packages"
        (cd "$web_tests" && npm ci --no-audit --no-fund --ignore-scripts >/dev/null)
        cp "$web_tests/package-lock.json" "$web_tests/node_modules/.taluvex-lock"
    fi
fi
