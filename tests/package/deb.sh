#!/usr/bin/env bash
# The Debian package as a user meets it: made by cpack from the build, installed with
# `apt-get install ./taluvex_<version>_amd64.deb` after lintian found no error in it, its desktop
# entries naming the installed saver (the settings window's valid, in the menu's Settings), its settings description opened by xscreensaver's
# settings dialog from the folder the dialog reads, the saver run by the real daemon from
# /usr/bin/taluvex as a program on the PATH, put in a user's list by `taluvex --install` and run from
# its place there, and after `apt-get remove --purge` nothing of it left.
# Needs root, and no taluvex package installed already (status 77, skipped, otherwise).
# Usage: deb.sh BUILD_DIR
set -u
source "$(dirname "$0")/../x11/lib.sh"
source "$(dirname "$0")/../x11/daemon_lib.sh"
[ "$(id -u)" -eq 0 ] || { echo "-- skipped: installing a package needs root"; exit 77; }
x11_init "$1" package
daemon_user
export DEBIAN_FRONTEND=noninteractive
apt=(apt-get -y -q -o DPkg::Lock::Timeout=120)

status_of() {
    dpkg-query -W -f='${Status}' taluvex 2>/dev/null
}
# A package of the machine's own is not the test's to replace or purge: the test is skipped.
if [ -n "$(status_of)" ] && [ "$(status_of)" != "unknown ok not-installed" ]; then
    echo "-- skipped: a taluvex package is installed here ($(status_of)), which the test would replace"
    exit 77
fi

version=$(sed -n 's/^#define TALUVEX_VERSION "\([0-9.]*\)".*/\1/p' "$LIB_SOURCE/resources/product.h")
cpack --config "$LIB_BUILD/CPackConfig.cmake" -B "$LIB_TMP/package" >"$LIB_TMP/cpack.log" 2>&1 \
    || fail "cpack: $(cat "$LIB_TMP/cpack.log")"
deb="$LIB_TMP/package/taluvex_${version}_amd64.deb"
[ -f "$deb" ] || fail "no taluvex_${version}_amd64.deb: $(ls "$LIB_TMP/package")"
cp "$deb" "$LIB_ARTEFACTS/"

# lintian finds no error, and no sign of a build without Debian's hardening flags.
command -v lintian >/dev/null || fail "lintian is not installed (scripts/setup.sh tests)"
lintian --tag-display-limit 0 -I "$deb" >"$LIB_ARTEFACTS/lintian.log" 2>"$LIB_TMP/lintian.err" \
    || grep -q '^E: ' "$LIB_ARTEFACTS/lintian.log" || fail "lintian did not run: $(cat "$LIB_TMP/lintian.err")"
! grep -E '^E: |hardening-' "$LIB_ARTEFACTS/lintian.log" || fail "lintian reports the lines above"
note "lintian: $(grep -c . "$LIB_ARTEFACTS/lintian.log") notes, none an error"

# Depends as dpkg-shlibdeps finds them: the libraries the programs link, with versions.
depends=$(dpkg-deb -f "$deb" Depends)
note "Depends: $depends"
depended=$(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/ *(.*//')
for library in libc6 libglib2.0-0 libgtk-4-1 libpng16-16 libstdc++6 libx11-6 libxext6; do
    grep -qxF "$library" <<<"$depended" || fail "Depends lacks $library: $depends"
done
[ "$(dpkg-deb -f "$deb" Recommends)" = xscreensaver ] || fail "Recommends is not xscreensaver"

# What the package holds, and which of its paths were here before it.
paths=$(dpkg-deb -c "$deb" | awk '{ print substr($6, 2) }' | sed 's,/$,,' | grep -v '^$')
for path in /usr/bin/taluvex /usr/bin/taluvex-render /usr/share/man/man6/taluvex.6.gz \
    /usr/share/man/man1/taluvex-render.1.gz /usr/share/doc/taluvex/copyright /usr/share/doc/taluvex/changelog.gz \
    /usr/share/applications/screensavers/taluvex.desktop /usr/share/applications/taluvex-settings.desktop; do
    grep -qx "$path" <<<"$paths" || fail "the package lacks $path"
done
before=()
for path in $paths; do
    if [ -e "$path" ]; then
        [ -d "$path" ] || fail "$path is here already; the test would overwrite it"
        before+=("$path")
    fi
done

purged=false
purge() {
    $purged && return 0
    purged=true
    "${apt[@]}" remove --purge taluvex >"$LIB_TMP/remove.log" 2>&1
}
trap 'status=$?; purge; (exit $status); lib_cleanup' EXIT

(cd "$LIB_TMP/package" && "${apt[@]}" install "./$(basename "$deb")") >"$LIB_TMP/install.log" 2>&1 \
    || fail "apt-get install: $(cat "$LIB_TMP/install.log")"
[ "$(status_of)" = "install ok installed" ] || fail "not installed: $(status_of)"
note "installed $(basename "$deb")"

# The programs and their manuals where the system looks for them.
[ "$(as_user sh -c 'command -v taluvex')" = /usr/bin/taluvex ] || fail "taluvex is not on the PATH as /usr/bin/taluvex"
as_user taluvex-render frame --figure 3 --size 64x48 --out "$DAEMON_HOME/installed.png" || fail "the installed renderer failed"
"$RENDER" frame --figure 3 --size 64x48 --out "$LIB_TMP/built.png" || fail "the built renderer failed"
cmp -s "$DAEMON_HOME/installed.png" "$LIB_TMP/built.png" || fail "the installed renderer draws another frame than the build's"
[ "$(man -w taluvex)" = /usr/share/man/man6/taluvex.6.gz ] || fail "man finds no taluvex(6): $(man -w taluvex 2>&1)"
[ "$(man -w taluvex-render)" = /usr/share/man/man1/taluvex-render.1.gz ] || fail "man finds no taluvex-render(1)"

# The desktop entries' programs are the installed saver, found on the PATH as frameworks and menus
# find them; the settings window's entry is valid and in the Settings category of the menu.
for desktop in /usr/share/applications/screensavers/taluvex.desktop /usr/share/applications/taluvex-settings.desktop; do
    for key in TryExec Exec; do
        program=$(sed -n "s/^$key=\([^ ]*\).*/\1/p" "$desktop")
        [ "$(as_user sh -c "command -v $program")" = /usr/bin/taluvex ] || fail "$desktop: $key=$program is not /usr/bin/taluvex"
    done
done
settings_entry=/usr/share/applications/taluvex-settings.desktop
command -v desktop-file-validate >/dev/null || fail "desktop-file-validate is not installed (scripts/setup.sh tests)"
desktop-file-validate "$settings_entry" >"$LIB_TMP/validate.log" 2>&1 || fail "$settings_entry: $(cat "$LIB_TMP/validate.log")"
grep -qx 'Exec=taluvex --settings' "$settings_entry" || fail "$settings_entry does not run taluvex --settings"
grep -Eqx 'Categories=(.*;)?Settings;.*' "$settings_entry" || fail "$settings_entry is not in the Settings category"

# The folder of xscreensaver's own settings descriptions holds ours.
stock=$(dpkg -L xscreensaver-data | grep -m 1 '/config/[a-z0-9]*\.xml$')
folder=$(dirname "$stock")
[ -f "$folder/taluvex.xml" ] || fail "taluvex.xml is not in $folder, beside $(basename "$stock")"
[ "$(dpkg -S "$folder/taluvex.xml" 2>/dev/null | cut -d: -f1)" = taluvex ] || fail "$folder/taluvex.xml is not the package's"

xvfb_start 1024 768 24
daemon_settings "taluvex --root"

# The settings dialog, with taluvex selected, opens that file.
as_user strace -f -e trace=openat -o "$DAEMON_HOME/settings.trace" xscreensaver-settings >"$LIB_ARTEFACTS/settings.log" 2>&1 &
settings=$!
lib_track "$settings"
opened() { grep -Eq "openat\(AT_FDCWD, \"$folder/taluvex.xml\", O_RDONLY[^)]*\) = [0-9]+$" "$DAEMON_HOME/settings.trace"; }
wait_until 30 opened || { cp "$DAEMON_HOME/settings.trace" "$LIB_ARTEFACTS/"; fail "the settings dialog did not open $folder/taluvex.xml"; }
note "the settings dialog read $folder/taluvex.xml"
for pid in $(descendants "$settings") "$settings"; do
    kill "$pid" 2>/dev/null
done

# The daemon runs the installed saver, found on the PATH.
daemon_start
as_user xscreensaver-command -activate >>"$LIB_ARTEFACTS/daemon.log" 2>&1 || fail "-activate was refused"
wait_until 20 daemon_program taluvex || fail "the daemon started no taluvex: $(cat "$LIB_ARTEFACTS/daemon.log")"
[ "$(readlink "/proc/$DAEMON_PROGRAM/exe")" = /usr/bin/taluvex ] \
    || fail "the daemon runs $(readlink "/proc/$DAEMON_PROGRAM/exe"), not /usr/bin/taluvex"
drawn() {
    screenshot "$LIB_TMP/shot.png" || return 1
    [ "$(region_max "$LIB_TMP/shot.png" 819 614 102 77)" != 0 ] && [ "$(outside_max "$LIB_TMP/shot.png" 819 614 102 77)" = 0 ]
}
wait_until 20 drawn || { cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/"; fail "the installed saver drew no figure inside the drawing area"; }
note "the daemon runs /usr/bin/taluvex, which draws"
daemon_stop

# A user with no ~/.xscreensaver runs --install: the list becomes the system's with Taluvex after it,
# and the daemon runs Taluvex when asked for it by its place; a second --install changes nothing;
# --uninstall leaves the user with no file, as before.
user_file="$DAEMON_HOME/.xscreensaver"
system=/etc/X11/app-defaults/XScreenSaver
rm -f "$user_file"
as_user taluvex --install >"$LIB_TMP/install.out" 2>&1 || fail "taluvex --install: $(cat "$LIB_TMP/install.out")"
diff <(programs_of "$system"; echo "taluvex --root") <(programs_of "$user_file") >"$LIB_TMP/lists.diff" \
    || fail "the user's list is not the system's and Taluvex: $(cat "$LIB_TMP/lists.diff")"
place=$(programs_of "$user_file" | grep -nx 'taluvex --root' | cut -d: -f1)
grep -q -- "-select $place " "$LIB_TMP/install.out" || fail "--install does not name entry $place: $(cat "$LIB_TMP/install.out")"
cp "$user_file" "$LIB_TMP/installed"
as_user taluvex --install >"$LIB_TMP/install.out" 2>&1 || fail "a second --install: $(cat "$LIB_TMP/install.out")"
cmp -s "$user_file" "$LIB_TMP/installed" || fail "a second --install changed the file"
daemon_start
as_user xscreensaver-command -select "$place" >>"$LIB_ARTEFACTS/daemon.log" 2>&1 || fail "-select $place was refused"
wait_until 20 daemon_program taluvex || fail "-select $place started no taluvex: $(cat "$LIB_ARTEFACTS/daemon.log")"
wait_until 20 drawn || { cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/"; fail "the saver of entry $place drew no figure"; }
note "after --install, -select $place of $(programs_of "$user_file" | wc -l) runs /usr/bin/taluvex"
daemon_stop
as_user taluvex --uninstall >"$LIB_TMP/install.out" 2>&1 || fail "taluvex --uninstall: $(cat "$LIB_TMP/install.out")"
[ ! -e "$user_file" ] || fail "--uninstall left $(programs_of "$user_file" | wc -l) programs in $user_file"

# Purged, nothing of it is left.
purge || fail "apt-get remove --purge: $(cat "$LIB_TMP/remove.log")"
[ -z "$(status_of)" ] || [ "$(status_of)" = "unknown ok not-installed" ] || fail "after the purge dpkg has: $(status_of)"
for path in $paths; do
    [ -e "$path" ] || continue
    printf '%s\n' "${before[@]}" | grep -qx "$path" || fail "$path is left after the purge"
done
leftover=$(ls /var/lib/dpkg/info/taluvex.* 2>/dev/null)
[ -z "$leftover" ] || fail "dpkg keeps $leftover"
note "purged: none of its $(wc -l <<<"$paths") paths left"
