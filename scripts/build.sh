#!/usr/bin/env bash
# Builds everything under build/: the Windows cross build, the browser build, the Linux build, and the
# sanitizer build.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/win32
emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/web
cmake -S . -B build/host -G Ninja -DTALUVEX_WIN32_BUILD="$root/build/win32" -DTALUVEX_WEB_BUILD="$root/build/web" >/dev/null
cmake --build build/host
if [ "${1:-}" != "--no-sanitizers" ]; then
  cmake -S . -B build/asan -G Ninja -DTALUVEX_SANITIZE=ON >/dev/null
  cmake --build build/asan
fi
