#!/usr/bin/env bash
# --install and --uninstall on a user's ~/.xscreensaver, with the system's defaults of this machine:
#   fresh       no file: one is made holding the system's list byte for byte and the saver after it;
#               --uninstall removes it again
#   kept        a file of the user's: the saver added after the last entry, every other byte kept,
#               the file replaced (a new inode, no scratch file left) with its mode; a second
#               --install writes nothing; --uninstall gives the file back byte for byte
#   autostart   on a Wayland session, also the autostart entry that runs the idle watcher with the
#               time that fits the desktop, saying which time and why (on GNOME the one that fits its
#               blank, a stored one past it warned of); the second --install writes nothing;
#               --uninstall takes it out, and --install replaces, one an earlier --install wrote; on
#               X there is none
#   unparsable  a file naming the list twice is left alone: one line naming it, status 1, the same
#               inode and bytes, for both requests
#   stranger    an autostart entry the saver did not write (the user's own, one of ours edited since, a
#               link into a folder of dotfiles) is left byte for byte: --install refuses and edits no
#               list, --uninstall on Wayland and on X leaves it and says so
#   special     a FIFO, a link to /dev/zero or a 1.5 GiB file at ~/.xscreensaver or at the entry's
#               path: refused at once, one line, status 1, for both requests
#   limit       a file of exactly the size read is edited and given back; one byte more is refused, and
#               so is an --install that would grow a file past it
#   race        another program writes the file (in place, in place with a pause between emptying the
#               file and writing it, or a new file renamed over it) while the edit is being made: its
#               write is never lost, and the edit is made on it or refused saying why
#   steps       the entry's folder cannot be made, or the list is read-only: status 1, neither the
#               list nor the entry changed, nothing left behind
#   layouts     with the system's own list: an empty file, one without a list and one without a
#               final newline come back byte for byte; a CR LF list is refused
#   xdg         a relative XDG_CONFIG_HOME is ignored: the entry lands in ~/.config, and --uninstall
#               from another folder takes it out
#   xfsz        under a file-size limit --install and --save fail with one "cannot write" line and
#               status 1, the file as it was
#   idle        the key file's idle time with blanks around it is taken; a bad one refuses --install
#   owner       a file of another user's that this user may write but not give back to its owner:
#               refused, saying once that nothing was written (as root, run as nobody)
# Usage: install.sh BUILD_DIR CASE
set -u
source "$(dirname "$0")/lib.sh"
source "$(dirname "$0")/daemon_lib.sh"
x11_init "$1" "install-$2"
unset DISPLAY
system=/etc/X11/app-defaults/XScreenSaver
[ -f "$system" ] || fail "no system defaults at $system (xscreensaver is not installed)"
home="$LIB_TMP/home"
mkdir -p "$home"
file="$home/.xscreensaver"

# Runs the saver as the user of that home, on X unless SESSION names another session type; sets
# STATUS, OUT and ERR.
SESSION=x11
run() {
    env -u WAYLAND_DISPLAY HOME="$home" XDG_SESSION_TYPE="$SESSION" "$TALUVEX" "$@" >"$LIB_TMP/out" 2>"$LIB_TMP/err"
    STATUS=$?
    OUT=$(cat "$LIB_TMP/out") ERR=$(cat "$LIB_TMP/err")
}

# The system's hacks, then the saver's entry.
expect_listed() {
    diff <(programs_of "$system"; echo "taluvex --root") <(programs_of "$file") >"$LIB_TMP/lists.diff" \
        || fail "the list is not the system's and the saver: $(cat "$LIB_TMP/lists.diff")"
}

# Runs a request that must be refused at once: status 1, nothing on stdout, one line on stderr
# naming WHY and saying once that nothing was written.
RUNAS=() # a command that runs the saver as another user, for expect_refused
expect_refused() {
    local why=$1
    shift
    "${RUNAS[@]}" env -u WAYLAND_DISPLAY HOME="$home" XDG_SESSION_TYPE="$SESSION" timeout 20 "$TALUVEX" "$@" \
        >"$LIB_TMP/out" 2>"$LIB_TMP/err"
    STATUS=$?
    OUT=$(cat "$LIB_TMP/out") ERR=$(cat "$LIB_TMP/err")
    [ "$STATUS" = 1 ] && [ -z "$OUT" ] || fail "$*: status $STATUS, '$OUT' '$ERR'"
    [ "$(wc -l <"$LIB_TMP/err")" = 1 ] && [[ $ERR == *"$why"* ]] || fail "$*: said '$ERR', not one line saying $why"
    [ "$(grep -o 'nothing written' "$LIB_TMP/err" | wc -l)" -le 1 ] || fail "$*: said 'nothing written' twice: $ERR"
}

# Fails unless the home and the configuration folder hold just what they held when snap_files ran.
snap_files() {
    find "$home" "$XDG_CONFIG_HOME" -printf '%p %y %s %i %m\n' 2>/dev/null | sort >"$LIB_TMP/snap"
    find "$home" "$XDG_CONFIG_HOME" -type f -exec md5sum {} + 2>/dev/null | sort >>"$LIB_TMP/snap"
}
expect_unchanged() {
    find "$home" "$XDG_CONFIG_HOME" -printf '%p %y %s %i %m\n' 2>/dev/null | sort >"$LIB_TMP/now"
    find "$home" "$XDG_CONFIG_HOME" -type f -exec md5sum {} + 2>/dev/null | sort >>"$LIB_TMP/now"
    diff "$LIB_TMP/snap" "$LIB_TMP/now" >"$LIB_TMP/snap.diff" || fail "$1 changed files: $(cat "$LIB_TMP/snap.diff")"
}

# A user's file of its own with a list of two, NAME in a comment, padded with BYTES of comment.
user_file() {
    printf '# %s\ntimeout:\t0:07:00\nprograms:\t\\\n\t\t\t\tmaze --root\t\t\t\t    \\n\\\n\t\t\t\txjack --root\t\t\t\t    \\n\n' "$1"
    [ "${2:-0}" = 0 ] || head -c "$2" /dev/zero | tr '\0' '#'
    printf '\nlock:\t\tFalse\n'
}

case $2 in
fresh)
    run --install
    [ "$STATUS" = 0 ] && [ -z "$ERR" ] || fail "--install: status $STATUS, $ERR"
    count=$(programs_of "$system" | wc -l)
    [[ $OUT == *"entry $((count + 1)) "*"-select $((count + 1)) "* ]] || fail "--install does not name its entry: $OUT"
    expect_listed
    # The system's lines as they are, the last one now continued onto the saver's.
    sed -n '/^\*programs:/,/[^\\]$/p' "$system" | sed '1s/^\*//; $s/$/\\/' >"$LIB_TMP/expected"
    grep -A "$count" '^programs:' "$file" >"$LIB_TMP/copied"
    cmp -s "$LIB_TMP/expected" "$LIB_TMP/copied" || fail "the system's lines were not copied as they are"
    run --uninstall
    [ "$STATUS" = 0 ] && [ ! -e "$file" ] || fail "--uninstall: status $STATUS, $OUT $ERR, the file $(ls -l "$file" 2>&1)"
    ;;
kept)
    cat >"$file" <<'FILE'
# XScreenSaver Preferences File
# Written by xscreensaver-settings 6.06 for someone.

timeout:	0:07:00
mode:		one
selected:	1
programs:								      \
				maze --root				    \n\
- GL: 				superquadrics --root			    \n\
  "Jack"			xjack --root				    \n

pointerHysteresis: 10
FILE
    chmod 600 "$file"
    cp "$file" "$LIB_TMP/original"
    inode=$(stat -c %i "$file")
    run --install
    [ "$STATUS" = 0 ] && [[ $OUT == *"entry 4 "* ]] || fail "--install: status $STATUS, $OUT $ERR"
    awk '/xjack/ { print $0 "\\"; print "\t\t\t\ttaluvex --root\t\t\t\t    \\n"; next } { print }' \
        "$LIB_TMP/original" >"$LIB_TMP/expected"
    cmp -s "$LIB_TMP/expected" "$file" || fail "not just the entry added: $(diff "$LIB_TMP/expected" "$file")"
    [ "$(stat -c %i "$file")" != "$inode" ] || fail "the file was written in place, not replaced"
    [ "$(stat -c %a "$file")" = 600 ] || fail "the file's mode went from 600 to $(stat -c %a "$file")"
    [ "$(ls -A "$home")" = .xscreensaver ] || fail "left beside it: $(ls -A "$home")"
    cp "$file" "$LIB_TMP/installed"
    run --install
    [ "$STATUS" = 0 ] && [[ $OUT == *"already"* ]] || fail "a second --install: status $STATUS, $OUT $ERR"
    cmp -s "$file" "$LIB_TMP/installed" || fail "a second --install changed the file"
    run --uninstall
    [ "$STATUS" = 0 ] || fail "--uninstall: status $STATUS, $ERR"
    cmp -s "$file" "$LIB_TMP/original" || fail "--uninstall did not give the file back: $(diff "$LIB_TMP/original" "$file")"
    ;;
unparsable)
    printf 'programs: maze --root \\n\nlock: False\nprograms: xjack --root \\n\n' >"$file"
    cp "$file" "$LIB_TMP/original"
    inode=$(stat -c %i "$file")
    for request in --install --uninstall; do
        run $request
        [ "$STATUS" = 1 ] && [ -z "$OUT" ] || fail "$request: status $STATUS, '$OUT'"
        [ "$(wc -l <"$LIB_TMP/err")" = 1 ] && [[ $ERR == *"$file"*"twice"*"nothing written"* ]] \
            || fail "$request said '$ERR', not one line naming the file and why"
        cmp -s "$file" "$LIB_TMP/original" && [ "$(stat -c %i "$file")" = "$inode" ] || fail "$request touched the file"
    done
    ;;
autostart)
    entry="$XDG_CONFIG_HOME/autostart/taluvex.desktop"
    run --install
    [ ! -e "$entry" ] || fail "--install on X wrote an autostart entry"
    run --uninstall
    SESSION=wayland
    for seconds in 600 300; do
        [ "$seconds" = 600 ] || run --idle "$seconds" --save
        run --install
        [ "$STATUS" = 0 ] && [[ $OUT == *"$entry"* ]] && [ -z "$ERR" ] || fail "--install on Wayland: status $STATUS, $OUT $ERR"
        grep -qx "Exec=taluvex --idle auto" "$entry" || fail "the entry does not run the watcher: $(cat "$entry")"
        why="as this desktop's own blank time is not known"
        [ "$seconds" = 600 ] || why="the time stored"
        [[ $OUT == *"shows Taluvex after $seconds s, $why"* ]] || fail "--install does not say which time and why: $OUT"
        grep -qx "TryExec=taluvex" "$entry" && grep -qx "Type=Application" "$entry" || fail "not an application's entry: $(cat "$entry")"
        expect_listed
        inode=$(stat -c %i "$entry")
        run --install
        [ "$STATUS" = 0 ] && [[ $OUT == *"already"* ]] && [ "$(stat -c %i "$entry")" = "$inode" ] \
            || fail "a second --install: status $STATUS, $OUT $ERR"
        run --uninstall
        [ "$STATUS" = 0 ] && [ ! -e "$entry" ] && [ ! -e "$file" ] || fail "--uninstall: status $STATUS, $OUT $ERR, $(ls -A "$home" "$XDG_CONFIG_HOME/autostart")"
    done
    # The entry as --install wrote it before it bore the mark, with the time in it, is the saver's:
    # --install replaces it with today's, and --uninstall takes it out.
    earlier='[Desktop Entry]\nType=Application\nName=Taluvex\nComment=Shows the Taluvex screen saver after 300 seconds without input\nExec=taluvex --idle 300\nTryExec=taluvex\nNoDisplay=true\nX-GNOME-Autostart-enabled=true\n'
    # shellcheck disable=SC2059
    printf "$earlier" >"$entry"
    run --install
    [ "$STATUS" = 0 ] && [[ $OUT == *"Replaced $entry"* ]] && grep -qx "Exec=taluvex --idle auto" "$entry" \
        || fail "--install did not replace an entry of an earlier --install: $STATUS, $OUT $ERR $(cat "$entry")"
    run --uninstall
    # shellcheck disable=SC2059
    printf "$earlier" >"$entry"
    run --uninstall
    [ "$STATUS" = 0 ] && [ ! -e "$entry" ] || fail "--uninstall left an entry of an earlier --install: $STATUS, $OUT $ERR"
    # On GNOME, with its blank at its default of 300 s, the time that fits it, and a stored time at or
    # past it warned of.
    run --idle auto --save
    XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory run --install
    [[ $OUT == *"shows Taluvex after 180 s, 120 s before GNOME blanks the screen after 300 s (idle-delay)"* ]] \
        || fail "--install on GNOME does not say the time that fits its blank: $OUT $ERR"
    run --uninstall
    run --idle 300 --save
    XDG_CURRENT_DESKTOP=GNOME GSETTINGS_BACKEND=memory run --install
    [[ $OUT == *"Warning: GNOME blanks the screen after 300 s without input (idle-delay), before Taluvex would show after 300 s"* ]] \
        || fail "--install on GNOME does not warn of a stored time past its blank: $OUT $ERR"
    run --uninstall
    ;;
stranger)
    entry="$XDG_CONFIG_HOME/autostart/taluvex.desktop"
    mkdir -p "$XDG_CONFIG_HOME/autostart" "$home/dotfiles"
    mine=$'[Desktop Entry]\nType=Application\nName=My saver\n# started my way\nExec=taluvex --idle 120 --quality 300\n'
    printf '%s' "$mine" >"$home/dotfiles/taluvex.desktop"
    SESSION=wayland
    run --install
    ours=$(cat "$entry") && run --uninstall
    printf '%s# mine now\n' "$ours" >"$LIB_TMP/edited"
    for kind in own edited link; do
        rm -f "$entry" "$file"
        case $kind in
        own) printf '%s' "$mine" >"$entry" ;;
        edited) cp "$LIB_TMP/edited" "$entry" ;;
        link) ln -s "$home/dotfiles/taluvex.desktop" "$entry" ;;
        esac
        snap_files
        SESSION=wayland
        expect_refused "$entry" --install
        [[ $ERR == *"left as it is"* ]] || fail "$kind: --install does not say it leaves the entry: $ERR"
        expect_unchanged "$kind: --install"
        for SESSION in wayland x11; do
            run --uninstall
            [ "$STATUS" = 0 ] && [[ $OUT == *"Left $entry as it is"* ]] || fail "$kind: --uninstall on $SESSION: $STATUS, $OUT $ERR"
            expect_unchanged "$kind: --uninstall on $SESSION"
        done
    done
    ;;
special)
    entry="$XDG_CONFIG_HOME/autostart/taluvex.desktop"
    mkdir -p "$XDG_CONFIG_HOME/autostart"
    for where in "$file" "$entry"; do
        for kind in fifo zero huge; do
            # (A link at the entry's path is not the saver's: see the case stranger.)
            [ "$kind/$where" != "zero/$entry" ] || continue
            rm -f "$file" "$entry"
            case $kind in
            fifo) mkfifo "$where" ;;
            zero) ln -s /dev/zero "$where" ;;
            huge) truncate -s 1536M "$where" ;;
            esac
            for SESSION in wayland x11; do
                for request in --install --uninstall; do
                    [ "$SESSION/$request" != x11/--install ] || [ "$where" = "$file" ] || continue
                    expect_refused "$where: " $request
                    case $kind in
                    huge) [[ $ERR == *"larger than 1048576 bytes"* ]] || fail "$kind: $ERR" ;;
                    *) [[ $ERR == *"not a regular file"* ]] || fail "$kind: $ERR" ;;
                    esac
                    [ ! -e "$file" ] || [ "$where" = "$file" ] || fail "$kind at the entry: $request wrote $file"
                done
            done
        done
    done
    ;;
limit)
    # A file with the entry at exactly the size read: --install writes it, finds the entry in it and
    # --uninstall takes it out again.
    limit=1048576
    user_file limit 0 >"$LIB_TMP/small"
    cp "$LIB_TMP/small" "$file"
    run --install
    [ "$STATUS" = 0 ] || fail "--install on a small file: $STATUS, $ERR"
    pad=$((limit - $(stat -c %s "$file")))
    user_file limit "$pad" >"$LIB_TMP/original"
    cp "$LIB_TMP/original" "$file"
    run --install
    [ "$STATUS" = 0 ] && [ "$(stat -c %s "$file")" = "$limit" ] || fail "--install to the limit: $STATUS, $ERR, $(stat -c %s "$file") bytes"
    cp "$file" "$LIB_TMP/at-limit"
    run --install
    [ "$STATUS" = 0 ] && [[ $OUT == *"already"* ]] || fail "--install on a file at the limit: $STATUS, $OUT $ERR"
    run --uninstall
    [ "$STATUS" = 0 ] && cmp -s "$file" "$LIB_TMP/original" || fail "--uninstall at the limit: $STATUS, $ERR"
    # One byte more: --install would write a file larger than is read.
    user_file limit $((pad + 1)) >"$file"
    snap_files
    expect_refused "larger than $limit bytes" --install
    expect_unchanged "--install past the limit"
    # A file of the limit and one byte is not read.
    cp "$LIB_TMP/at-limit" "$file"
    printf '#' >>"$file"
    snap_files
    for request in --install --uninstall; do
        expect_refused "larger than $limit bytes" $request
        expect_unchanged "$request on a file over the limit"
    done
    ;;
race)
    # Each round the other program writes once, with a mark of the round: as soon as the edit's
    # scratch file is there (between the read and the rename), or after the edit when it makes none.
    user_file racer 200000 >"$LIB_TMP/plain"
    lost=0
    for round in $(seq 1 40); do
        if ((round % 2)); then
            request=--install
            cp "$LIB_TMP/plain" "$file"
        else
            request=--uninstall
            cp "$LIB_TMP/plain" "$file" && run --install
        fi
        sed "s/^# racer.*/# racer $round/" "$file" >"$LIB_TMP/theirs"
        rm -f "$LIB_TMP/done"
        (
            until compgen -G "$file.??????" >/dev/null || [ -e "$LIB_TMP/done" ]; do :; done
            case $((round % 6 / 2)) in
            0) cat "$LIB_TMP/theirs" >"$file" ;;
            1) exec 3>"$file" && sleep 0.1 && cat "$LIB_TMP/theirs" >&3 && exec 3>&- ;;
            2) cp "$LIB_TMP/theirs" "$file.new" && mv "$file.new" "$file" ;;
            esac
        ) &
        writer=$!
        lib_track "$writer"
        run $request
        touch "$LIB_TMP/done"
        wait "$writer"
        [ "$STATUS" = 0 ] || { [ "$STATUS" = 1 ] && [[ $ERR == *"another program wrote $file"* ]]; } \
            || fail "round $round: $request: status $STATUS, $ERR"
        grep -qx "# racer $round" "$file" || { lost=$((lost + 1)); note "round $round: $request lost the other program's write"; }
        [ -z "$(compgen -G "$file.??????")" ] || fail "round $round: left beside it: $(compgen -G "$file.??????")"
    done
    [ "$lost" = 0 ] || fail "$lost of 40 writes of another program lost"
    ;;
steps)
    entry="$XDG_CONFIG_HOME/autostart/taluvex.desktop"
    SESSION=wayland
    # The entry's folder cannot be made: the list is not edited.
    mkdir -p "$XDG_CONFIG_HOME"
    printf 'not a folder\n' >"$XDG_CONFIG_HOME/autostart"
    snap_files
    expect_refused "autostart" --install
    expect_unchanged "--install without its folder"
    [ ! -e "$file" ] || fail "--install made $file although the entry could not be written"
    rm "$XDG_CONFIG_HOME/autostart"
    # A read-only list: left alone, and the entry written before it is taken back, with its folder.
    user_file read-only >"$file"
    chmod 444 "$file"
    snap_files
    expect_refused "read-only" --install
    expect_unchanged "--install on a read-only list"
    [ ! -e "$XDG_CONFIG_HOME/autostart" ] || fail "left behind: $(ls -la "$XDG_CONFIG_HOME/autostart")"
    # The same with an entry there: --uninstall leaves both.
    chmod 644 "$file" && run --install && chmod 444 "$file"
    [ -f "$entry" ] || fail "--install wrote no entry: $OUT $ERR"
    snap_files
    expect_refused "read-only" --uninstall
    expect_unchanged "--uninstall on a read-only list"
    ;;
layouts)
    for layout in empty no-list no-newline crlf; do
        case $layout in
        empty) : >"$file" ;;
        no-list) printf 'timeout:\t0:05:00\nlock:\t\tTrue\n' >"$file" ;;
        no-newline) printf 'programs: \\\n  maze --root' >"$file" ;;
        crlf) printf 'programs: \\\r\n  maze --root \\n\\\r\n  xjack --root \\n\\\r\n  qix --root \\n\r\n' >"$file" ;;
        esac
        cp "$file" "$LIB_TMP/original"
        if [ "$layout" = crlf ]; then
            for request in --install --uninstall; do
                expect_refused "CR LF" $request
                cmp -s "$file" "$LIB_TMP/original" || fail "$request changed a CR LF list"
            done
            continue
        fi
        run --install
        [ "$STATUS" = 0 ] || fail "$layout: --install: $STATUS $ERR"
        [ "$(programs_of "$file" | tail -n 1)" = "taluvex --root" ] || fail "$layout: the saver is not last: $(programs_of "$file" | tail -n 3)"
        [ "$layout" = no-newline ] || expect_listed
        run --uninstall
        [ "$STATUS" = 0 ] && cmp -s "$file" "$LIB_TMP/original" \
            || fail "$layout: --uninstall did not give the file back: $STATUS $ERR $(diff <(od -c "$LIB_TMP/original") <(od -c "$file") | head)"
    done
    ;;
xdg)
    SESSION=wayland
    mkdir -p "$LIB_TMP/one" "$LIB_TMP/two"
    entry="$home/.config/autostart/taluvex.desktop"
    (cd "$LIB_TMP/one" && XDG_CONFIG_HOME=config run --install && [ "$STATUS" = 0 ]) || fail "--install: $(cat "$LIB_TMP/err")"
    [ -f "$entry" ] && [ ! -e "$LIB_TMP/one/config" ] || fail "the entry is not in ~/.config: $(find "$LIB_TMP/one" "$home" -name '*.desktop')"
    (cd "$LIB_TMP/two" && XDG_CONFIG_HOME=config run --uninstall && [ "$STATUS" = 0 ]) || fail "--uninstall: $(cat "$LIB_TMP/err")"
    [ ! -e "$entry" ] || fail "--uninstall from another folder left $entry"
    ;;
xfsz)
    # A limit of 4 KiB: the messages fit, the files do not.
    user_file limit 4000 >"$file"
    cp "$file" "$LIB_TMP/original"
    mkdir -p "$XDG_CONFIG_HOME/taluvex"
    keyfile="$XDG_CONFIG_HOME/taluvex/taluvex.conf"
    { printf '[Taluvex]\nZoom=30\n'; head -c 5000 /dev/zero | tr '\0' '#'; printf '\n'; } >"$keyfile"
    cp "$keyfile" "$LIB_TMP/keyfile"
    for request in "--install" "--quality 300 --save"; do
        (ulimit -f 4 && expect_refused "cannot write" $request) || exit 1
        cmp -s "$file" "$LIB_TMP/original" && cmp -s "$keyfile" "$LIB_TMP/keyfile" || fail "$request changed a file"
        [ -z "$(compgen -G "$file.??????")$(compgen -G "$keyfile.??????")" ] || fail "$request left files behind"
    done
    ;;
idle)
    SESSION=wayland
    entry="$XDG_CONFIG_HOME/autostart/taluvex.desktop"
    mkdir -p "$XDG_CONFIG_HOME/taluvex"
    printf '[Taluvex]\nIdleSeconds=  42  \n' >"$XDG_CONFIG_HOME/taluvex/taluvex.conf"
    run --install
    [ "$STATUS" = 0 ] && [[ $OUT == *"after 42 s, the time stored"* ]] || fail "--install with '  42  ': $STATUS $OUT $ERR"
    run --uninstall
    for stored in 5m 0 86401; do
        printf '[Taluvex]\nIdleSeconds=%s\n' "$stored" >"$XDG_CONFIG_HOME/taluvex/taluvex.conf"
        snap_files
        expect_refused "IdleSeconds: '$stored'" --install
        expect_unchanged "--install with IdleSeconds=$stored"
    done
    # An entry run by env is the saver's already.
    printf 'programs: \\\n  maze --root \\n\\\n  env FOO=1 taluvex --root \\n\n' >"$file"
    SESSION=x11
    run --install
    [ "$STATUS" = 0 ] && [[ $OUT == *"entry 2 "*"already"* ]] || fail "an entry run by env: $STATUS $OUT $ERR"
    ;;
owner)
    [ "$(id -u)" = 0 ] || { echo "-- skipped: needs root to make a file of another user's"; exit 77; }
    # The saver from a copy nobody may run, wherever the build is.
    chmod 755 "$LIB_TMP" "$home"
    cp "$TALUVEX" "$LIB_TMP/taluvex" && chmod 755 "$LIB_TMP/taluvex"
    TALUVEX="$LIB_TMP/taluvex"
    chown nobody "$home"
    user_file theirs >"$file"
    chmod 666 "$file"
    snap_files
    RUNAS=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
    expect_refused "cannot keep the owner of $file" --install
    expect_unchanged "--install on a file of another user's"
    ;;
*) fail "no case $2" ;;
esac
