#!/usr/bin/env bash
# Sets up the machine, builds everything, runs the static checks (scripts/check.sh) and every test:
# the host tests under the sanitizers, the saver's threads under ThreadSanitizer, then the host
# tests, the renderer's command line, the Wine end-to-end tests and the browser tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh

jobs=$(nproc)
echo "== checks: formatting, shellcheck, clang-tidy"
bash scripts/check.sh
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build/asan -j "$jobs" --output-on-failure
echo "== the saver's threads under ThreadSanitizer"
# Left to the other trees: what runs no second thread of ours (the key file, the install, the
# command lines, the man pages); the same threads at other sizes and layouts (x11.pixel,
# x11.monitors, x11.daemon, x11.source); the watcher and the settings window, whose threads are
# GLib's and GTK's, which the sanitizer cannot see into; mutter's cases, which with its screen cast
# and PipeWire load the machine past the tests' bounds; wayland.hidden, which counts the saver's
# threads, to which the sanitizer adds its own; and wayland.huge, whose 4 GiB the sanitizer's shadow
# memory multiplies. Fewer at once, as each runs several times slower.
not_threads='^(x11\.(pixel|monitors|keyfile|install|cli|source|daemon)|wayland\.(watch|settings|hidden|huge)'
not_threads+='|wayland\.input\.mutter|install|man|RenderTool|Files)'
ctest --test-dir build/tsan -j "$(( (jobs + 1) / 2 ))" --output-on-failure -E "$not_threads"
echo "== tests, including the Windows saver under Wine and the page in Chromium"
ctest --test-dir build/host -j "$jobs" --output-on-failure
