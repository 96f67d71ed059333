#!/usr/bin/env bash
# Builds the named trees under build/, every warning an error. Usage:
#   build.sh [host|wine|web|asan|tsan|release|package|all]... (default all)
#   host     build/host: the Linux saver, the renderer, the benchmarks and the tests, with Debian's flags
#   wine     build/win32: the Windows cross build
#   web      build/web: the browser page
#   asan     build/asan: the host tests under the sanitizers
#   tsan     build/tsan: the host tests under ThreadSanitizer
#   release  build/release: the host tree as a Release build, as packagers build it (not tested)
#   package  build/host/taluvex_<version>_amd64.deb, from the host tree
#   all      every one, the host tree with the Wine and browser tests
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(all)
for group in "${groups[@]}"; do
    case "$group" in
        host | wine | web | asan | tsan | release | package) ;;
        all) groups=(wine web host asan tsan release package) ;;
        *) echo "build: unknown group '$group' (host, wine, web, asan, tsan, release, package or all)" >&2; exit 2 ;;
    esac
done
wants() {
    printf '%s\n' "${groups[@]}" | grep -qx "$1"
}

# A configure step says nothing unless it fails.
configure() {
    local log
    log=$(mktemp)
    if ! "$@" >"$log" 2>&1; then
        cat "$log" >&2
        rm -f "$log"
        return 1
    fi
    rm -f "$log"
}

# Every tree makes warnings errors; a configure of its own (a packager's) does not.
strict=-DTALUVEX_WERROR=ON
host_options=("$strict")
if wants wine; then
    configure cmake -S . -B build/win32 -G Ninja -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-i686.cmake" -DCMAKE_BUILD_TYPE=Release "$strict"
    cmake --build build/win32
    host_options+=(-DTALUVEX_WIN32_BUILD="$root/build/win32")
fi
if wants web; then
    configure emcmake cmake -S . -B build/web -G Ninja -DCMAKE_BUILD_TYPE=Release "$strict"
    cmake --build build/web
    host_options+=(-DTALUVEX_WEB_BUILD="$root/build/web")
fi
if wants host || wants package; then
    # The host tree, which the package is made from, takes Debian's build flags, hardening and all;
    # CMake reads no CPPFLAGS, so they go in with the compilers'.
    flag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
    host_options+=(-DCMAKE_C_FLAGS="$(flag CPPFLAGS) $(flag CFLAGS)" -DCMAKE_CXX_FLAGS="$(flag CPPFLAGS) $(flag CXXFLAGS)"
                   -DCMAKE_EXE_LINKER_FLAGS="$(flag LDFLAGS)")
    configure cmake -S . -B build/host -G Ninja "${host_options[@]}"
    cmake --build build/host
fi
if wants package; then
    cmake --build build/host --target package
fi
if wants asan; then
    configure cmake -S . -B build/asan -G Ninja -DTALUVEX_SANITIZE=ON "$strict"
    cmake --build build/asan
fi
if wants tsan; then
    configure cmake -S . -B build/tsan -G Ninja -DTALUVEX_SANITIZE_THREADS=ON "$strict"
    cmake --build build/tsan
fi
if wants release; then
    configure cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release "$strict"
    cmake --build build/release
fi
