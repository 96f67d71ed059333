# shellcheck shell=bash
# The real xscreensaver daemon for the X tests, over tests/x11/lib.sh: run as an unprivileged user of
# its own when the test runs as root (the daemon launches no program as root), with a settings file
# that runs one program, and the programs it starts told from everyone else's.
#
#   source tests/x11/daemon_lib.sh    # after lib.sh; then x11_init and xvfb_start
#   daemon_user                       # DAEMON_USER and DAEMON_HOME, the user made when missing
#   daemon_settings "taluvex --root"  # ~/.xscreensaver that runs only that program
#   as_user COMMAND ...               # COMMAND as the user, in its home, PATH=/usr/bin:/bin
#   daemon_start                      # DAEMON_PID, once the daemon answers
#   daemon_program taluvex            # DAEMON_PROGRAM: a process of that name the daemon started
#   programs_of FILE                  # the commands of the programs list in FILE, one a line

DAEMON_USER=""    # the user the daemon runs as
DAEMON_HOME=""    # that user's home for the test, in the scratch folder
DAEMON_PID=""     # the daemon of this test
DAEMON_PROGRAM="" # the program the daemon runs, found by daemon_program

# Picks the user (the test's own unless root) and a home in the scratch folder it can reach.
daemon_user() {
    DAEMON_HOME="$LIB_TMP/home"
    chmod 755 "$LIB_TMP"
    mkdir -p "$DAEMON_HOME"
    if [ "$(id -u)" -eq 0 ]; then
        DAEMON_USER=taluvex-saver
        id "$DAEMON_USER" >/dev/null 2>&1 || useradd --system --no-create-home --shell /bin/sh "$DAEMON_USER" \
            || fail "cannot make the user $DAEMON_USER"
    else
        DAEMON_USER=$(id -un)
    fi
    chown "$DAEMON_USER" "$DAEMON_HOME" 2>/dev/null
}

# Runs COMMAND as the daemon's user, with only the display and the home in its environment.
as_user() {
    if [ "$(id -u)" -eq 0 ]; then
        setpriv --reuid="$DAEMON_USER" --regid="$DAEMON_USER" --clear-groups env -i HOME="$DAEMON_HOME" \
            DISPLAY="${DISPLAY:-}" PATH=/usr/bin:/bin "$@"
    else
        env -u XDG_CONFIG_HOME HOME="$DAEMON_HOME" PATH=/usr/bin:/bin "$@"
    fi
}

# Writes the user's ~/.xscreensaver: only PROGRAM, selected, no fading, no lock, no blanking of its own.
daemon_settings() {
    cat >"$DAEMON_HOME/.xscreensaver" <<SETTINGS
timeout:	1:00:00
cycle:		0
lock:		False
fade:		False
unfade:		False
splash:		False
dpmsEnabled:	False
mode:		one
selected:	0
programs:	$1
SETTINGS
    chown -R "$DAEMON_USER" "$DAEMON_HOME" 2>/dev/null
}

# Starts the daemon on $DISPLAY; its output goes to the artefacts' daemon.log.
daemon_start() {
    as_user xscreensaver -no-splash >"$LIB_ARTEFACTS/daemon.log" 2>&1 &
    DAEMON_PID=$!
    lib_track "$DAEMON_PID"
    wait_until 20 as_user xscreensaver-command -version >/dev/null 2>&1 \
        || fail "the daemon did not start: $(cat "$LIB_ARTEFACTS/daemon.log")"
}

# Every process below PID.
descendants() {
    ps -e -o pid=,ppid= | awk -v root="$1" '
        { parent[$1] = $2 }
        END { for (p in parent) { q = parent[p]; while (q > 1) { if (q == root) { print p; break } q = parent[q] } } }'
}

# True once the daemon runs a process named NAME; sets DAEMON_PROGRAM.
daemon_program() {
    local pid
    for pid in $(descendants "$DAEMON_PID"); do
        if [ "$(cat "/proc/$pid/comm" 2>/dev/null)" = "$1" ]; then
            # shellcheck disable=SC2034 # the process found, for the scripts that source this
            DAEMON_PROGRAM=$pid
            return 0
        fi
    done
    return 1
}

# Ends the daemon and whatever it still runs.
daemon_stop() {
    local pid
    if is_own "$DAEMON_PID"; then
        for pid in $(descendants "$DAEMON_PID") "$DAEMON_PID"; do
            kill "$pid" 2>/dev/null
        done
    fi
    wait "$DAEMON_PID" 2>/dev/null
    return 0
}

# The commands of the programs list in FILE (a user's file or the system's defaults), one a line, in
# order: the continued lines joined, split at the \n escapes, without the disabled mark, the visual
# or the quoted name.
programs_of() {
    awk '
        !list && /^[*]?programs[ \t]*:/ { list = 1; sub(/^[^:]*:/, "") }
        list {
            line = $0
            more = sub(/\\$/, "", line)
            value = value line
            if (!more) exit
        }
        END {
            count = split(value, entries, /\\n/)
            for (i = 1; i <= count; i++) {
                entry = entries[i]
                sub(/^[ \t]*-?[ \t]*/, "", entry)
                sub(/^[A-Za-z0-9_-]+:[ \t]*/, "", entry)
                sub(/^"[^"]*"[ \t]*/, "", entry)
                sub(/[ \t]+$/, "", entry)
                if (entry != "") print entry
            }
        }' "$1"
}

