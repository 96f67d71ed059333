#!/usr/bin/env bash
# The installed saver inside the real xscreensaver daemon, run as an unprivileged user of its own
# (the daemon launches no program as root): -activate shows the figure inside the drawing area of
# the settings description's default size, though the user's key file asks for a smaller one (the
# daemon passes only values that differ from those defaults, so its settings decide), -deactivate
# ends the saver (waited for with a bound a sanitizer build on a busy machine keeps; how fast is the
# benchmarks' to show), and no shared memory is left.
# Usage: daemon.sh BUILD_DIR
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/daemon_lib.sh"
x11_init "$1" daemon
daemon_user

# Installed for /usr, laid out in a staging folder of the test's own that the user can reach.
stage="$LIB_TMP/stage"
prefix="$stage/usr"
DESTDIR="$stage" cmake --install "$LIB_BUILD" --prefix /usr >"$LIB_TMP/install.log" 2>&1 \
    || fail "install: $(cat "$LIB_TMP/install.log")"
[ -x "$prefix/bin/taluvex" ] || fail "taluvex is not installed in bin"
[ -n "$(find "$stage" -path '*/xscreensaver/config/taluvex.xml')" ] || fail "taluvex.xml is not installed for xscreensaver"
# A key file that would make the drawing area 30 % of the screen, 307x230 at 358, 269.
mkdir -p "$DAEMON_HOME/.config/taluvex"
printf '[Taluvex]\nZoom=30\n' >"$DAEMON_HOME/.config/taluvex/taluvex.conf"
daemon_settings "$prefix/bin/taluvex --root"

xvfb_start 1024 768 24
daemon_start
as_user xscreensaver-command -activate >>"$LIB_ARTEFACTS/daemon.log" 2>&1 || fail "-activate was refused"
wait_until 20 daemon_program taluvex || fail "the daemon started no taluvex: $(cat "$LIB_ARTEFACTS/daemon.log")"
saver=$DAEMON_PROGRAM

# The daemon's window covers the screen: the drawing area is 80 % of 1024x768, 819x614 at 102, 77.
drawn() {
    screenshot "$LIB_TMP/shot.png" || return 1
    [ "$(region_max "$LIB_TMP/shot.png" 819 614 102 77)" != 0 ] && [ "$(outside_max "$LIB_TMP/shot.png" 819 614 102 77)" = 0 ]
}
wait_until 20 drawn || { cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/"; fail "no figure inside the drawing area"; }
cp "$LIB_TMP/shot.png" "$LIB_ARTEFACTS/active.png"
read -r left top width height <<<"$(drawn_box "$LIB_TMP/shot.png" 819 614 102 77)"
note "figure drawn at $left,$top ${width}x$height inside the drawing area"
(( width > 307 || height > 230 )) || fail "the figure fits the key file's 30 % area: ${width}x$height at $left,$top"

as_user xscreensaver-command -deactivate >>"$LIB_ARTEFACTS/daemon.log" 2>&1 || fail "-deactivate was refused"
gone() { ! process_alive "$saver"; }
wait_until 20 gone || fail "taluvex still runs 20 s after -deactivate"
expect_no_segment_of "$saver"
daemon_stop
