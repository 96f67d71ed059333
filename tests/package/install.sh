#!/usr/bin/env bash
# Where `cmake --install` puts taluvex.xml, and what it says about it:
#   default    a fresh configure picks the folder of xscreensaver's own settings descriptions
#   staged     the default folder below DESTDIR, nothing said, the system's folder untouched (its
#              taluvex.xml, where the package put one there, as it was)
#   elsewhere  a folder below the prefix gets the file and a line naming it and the folder the
#              settings dialog reads
#   unwritable a folder this user may not write stops the install, saying so, before anything is
#              installed (as root, without the capabilities that pass over file permissions)
# Usage: install.sh BUILD_DIR CASE
set -u
build=$(cd "$1" && pwd)
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
tmp=$(mktemp -d /tmp/taluvex-install.XXXXXX)
trap 'rm -rf "$tmp"' EXIT
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

stock=$(dpkg -L xscreensaver-data 2>/dev/null | grep -m 1 '/config/[a-z0-9]*\.xml$') \
    || fail "xscreensaver-data is not installed"
folder=$(dirname "$stock")
said="taluvex.xml went to"

case "$2" in
default)
    cmake -S "$source_dir" -B "$tmp/build" -G Ninja >"$tmp/configure.log" 2>&1 || fail "configure: $(cat "$tmp/configure.log")"
    grep -qx "TALUVEX_XSCREENSAVER_CONFIG_DIR:STRING=$folder" "$tmp/build/CMakeCache.txt" \
        || fail "the default is not $folder: $(grep TALUVEX_XSCREENSAVER_CONFIG_DIR "$tmp/build/CMakeCache.txt")"
    ;;
staged)
    grep -qx "TALUVEX_XSCREENSAVER_CONFIG_DIR:STRING=$folder" "$build/CMakeCache.txt" \
        || fail "the build puts taluvex.xml elsewhere than $folder; this case needs the default"
    # What the system's folder holds of ours: nothing, or the installed package's file.
    system_file() {
        stat -c '%i %s %Y %Z' "$folder/taluvex.xml" 2>/dev/null && md5sum <"$folder/taluvex.xml"
    }
    before=$(system_file)
    DESTDIR="$tmp/stage" cmake --install "$build" --component xscreensaver --prefix /usr >"$tmp/install.log" 2>&1 \
        || fail "install: $(cat "$tmp/install.log")"
    [ -f "$tmp/stage$folder/taluvex.xml" ] || fail "no taluvex.xml in the staged $folder: $(find "$tmp/stage")"
    [ "$(system_file)" = "$before" ] || fail "the staged install changed $folder/taluvex.xml"
    ! grep -q "$said" "$tmp/install.log" || fail "a staged install for $folder is warned about: $(cat "$tmp/install.log")"
    ;;
elsewhere)
    cmake -S "$source_dir" -B "$tmp/build" -G Ninja -DTALUVEX_XSCREENSAVER_CONFIG_DIR=share/xscreensaver/config \
        >"$tmp/configure.log" 2>&1 || fail "configure: $(cat "$tmp/configure.log")"
    cmake --install "$tmp/build" --component xscreensaver --prefix "$tmp/prefix" >"$tmp/install.log" 2>&1 \
        || fail "install: $(cat "$tmp/install.log")"
    [ -f "$tmp/prefix/share/xscreensaver/config/taluvex.xml" ] || fail "no taluvex.xml below the prefix"
    grep -q "^$said $tmp/prefix/share/xscreensaver/config, but xscreensaver's settings dialog reads $folder:" \
        "$tmp/install.log" || fail "no line on the folder: $(cat "$tmp/install.log")"
    ;;
unwritable)
    mkdir "$tmp/locked"
    as=()
    if [ "$(id -u)" -eq 0 ]; then
        chown nobody "$tmp/locked"
        as=(setpriv --bounding-set=-all --inh-caps=-all)
    fi
    chmod 555 "$tmp/locked"
    DESTDIR="$tmp/locked" "${as[@]}" cmake --install "$build" --prefix /usr >"$tmp/install.log" 2>&1 \
        && fail "the install into a locked folder succeeded: $(cat "$tmp/install.log")"
    tr -s ' \n' '  ' <"$tmp/install.log" | grep -q "taluvex.xml goes to $tmp/locked/usr/[^ ]*, which this user may not write" \
        || fail "no line on the locked folder: $(cat "$tmp/install.log")"
    [ -z "$(ls -A "$tmp/locked")" ] || fail "something was installed: $(find "$tmp/locked")"
    chmod 755 "$tmp/locked"
    ;;
*)
    fail "unknown case $2"
    ;;
esac
