#!/usr/bin/env bash
# The installed saver inside the real xscreensaver daemon, run as an unprivileged user of its own
# (the daemon launches no program as root): -activate shows the figure inside the drawing area,
# -deactivate ends the saver within a second, and no shared memory is left.
# Usage: daemon.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
x11_init "$1" daemon
user=taluvex-saver

if [ "$(id -u)" -eq 0 ]; then
    id "$user" >/dev/null 2>&1 || useradd --system --no-create-home --shell /bin/sh "$user" \
        || fail "cannot make the user $user"
else
    user=$(id -un)
fi
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$user" --regid="$user" --clear-groups env -i HOME="$home" DISPLAY="$DISPLAY" \
            PATH=/usr/bin:/bin "$@"
    else
        env HOME="$home" "$@"
    fi
}

# Installed for /usr, laid out in a staging folder of the test's own that the user can reach.
stage="$LIB_TMP/stage"
prefix="$stage/usr"
home="$LIB_TMP/home"
chmod 755 "$LIB_TMP"
DESTDIR="$stage" cmake --install "$LIB_BUILD" --prefix /usr >"$LIB_TMP/install.log" 2>&1 \
    || fail "install: $(cat "$LIB_TMP/install.log")"
[ -x "$prefix/bin/taluvex" ] || fail "taluvex is not installed in bin"
[ -n "$(find "$stage" -path '*/xscreensaver/config/taluvex.xml')" ] || fail "taluvex.xml is not installed for xscreensaver"
mkdir -p "$home"
cat >"$home/.xscreensaver" <<SETTINGS
timeout:	1:00:00
cycle:		0
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	$prefix/bin/taluvex --root
SETTINGS
chown -R "$user" "$home" 2>/dev/null

xvfb_start 1024 768 24
as_user xscreensaver -no-splash >"$LIB_ARTEFACTS/daemon.log" 2>&1 &
daemon=$!
lib_track "$daemon"
wait_until 20 as_user xscreensaver-command -version >/dev/null 2>&1 || fail "the daemon did not start: $(cat "$LIB_ARTEFACTS/daemon.log")"
as_user xscreensaver-command -activate >>"$LIB_ARTEFACTS/daemon.log" 2>&1 || fail "-activate was refused"

saver=""
find_saver() {
    saver=$(pgrep -u "$user" -x taluvex | head -n 1)
    [ -n "$saver" ]
}
wait_until 20 find_saver || fail "the daemon started no taluvex: $(cat "$LIB_ARTEFACTS/daemon.log")"

# The daemon's window covers the screen: the drawing area is 80 % of 1024x768, 819x614 at 102, 77.
drawn() {
    screenshot "$LIB_TMP/shot.png" || return 1
    [ "$(region_max "$LIB_TMP/shot.png" 819 614 102 77)" != 0 ] && [ "$(outside_max "$LIB_TMP/shot.png" 819 614 102 77)" = 0 ]
}
wait_until 20 drawn || { cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/"; fail "no figure inside the drawing area"; }
cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/active.png"
read -r left top width height <<<"$(drawn_box "$LIB_TMP/shot.png" 819 614 102 77)"
note "figure drawn at $left,$top ${width}x$height inside the drawing area"

as_user xscreensaver-command -deactivate >>"$LIB_ARTEFACTS/daemon.log" 2>&1 || fail "-deactivate was refused"
gone() { ! process_alive "$saver"; }
wait_until 1 gone || fail "taluvex still runs a second after -deactivate"
expect_no_segment_of "$saver"

kill "$daemon"
wait "$daemon" 2>/dev/null
for pid in $(pgrep -u "$user" 2>/dev/null); do
    kill "$pid" 2>/dev/null
done
