#!/usr/bin/env bash
# --install and --uninstall on a user's ~/.xscreensaver, with the system's defaults of this machine:
#   fresh       no file: one is made holding the system's list byte for byte and the saver after it;
#               --uninstall removes it again
#   kept        a file of the user's: the saver added after the last entry, every other byte kept,
#               the file replaced (a new inode, no scratch file left) with its mode; a second
#               --install writes nothing; --uninstall gives the file back byte for byte
#   unparsable  a file naming the list twice is left alone: one line naming it, status 1, the same
#               inode and bytes, for both requests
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

# Runs the saver as the user of that home; sets STATUS, OUT and ERR.
run() {
    HOME=$home "$TALUVEX" "$@" >"$LIB_TMP/out" 2>"$LIB_TMP/err"
    STATUS=$?
    OUT=$(cat "$LIB_TMP/out") ERR=$(cat "$LIB_TMP/err")
}

# The system's hacks, then the saver's entry.
expect_listed() {
    diff <(programs_of "$system"; echo "taluvex --root") <(programs_of "$file") >"$LIB_TMP/lists.diff" \
        || fail "the list is not the system's and the saver: $(cat "$LIB_TMP/lists.diff")"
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
*) fail "no case $2" ;;
esac
