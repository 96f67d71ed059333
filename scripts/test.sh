#!/usr/bin/env bash
# Sets up the machine, builds everything and runs every test: the host tests under the sanitizers,
# then the host tests, the renderer's command line, the Wine end-to-end tests and the browser tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/setup.sh
bash scripts/build.sh

jobs=$(nproc)
echo "== tests under AddressSanitizer and UndefinedBehaviorSanitizer"
ctest --test-dir build/asan -j "$jobs" --output-on-failure
echo "== tests, including the Windows saver under Wine and the page in Chromium"
ctest --test-dir build/host -j "$jobs" --output-on-failure
