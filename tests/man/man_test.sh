#!/usr/bin/env bash
# A man page as man shows it: no formatting warnings, an entry of its own for every option the
# program's --help names, and every stored setting by its key name.
# Usage: man_test.sh PAGE PROGRAM
set -u
page=$1 program=$2
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
fail() {
    echo "FAIL: $*" >&2
    exit 1
}

# Wide lines, so that no name is broken at a line's end.
text=$(LC_ALL=C.UTF-8 MANWIDTH=1000 man --warnings -E UTF-8 -l "$page" 2>"${TMPDIR:-/tmp}/man_test.$$") \
    || fail "man cannot show $page"
warnings=$(cat "${TMPDIR:-/tmp}/man_test.$$")
rm -f "${TMPDIR:-/tmp}/man_test.$$"
[ -z "$warnings" ] || fail "man warns about $page: $warnings"

help=$("$program" --help) || fail "$program --help failed"
options=$(grep -o -- '--[a-z][a-z0-9-]*' <<<"$help" | sort -u)
[ -n "$options" ] || fail "no options in $program --help"
# An entry's tag stands at the start of an indented line: "--name", alone or before its value.
for option in $options; do
    grep -Eq -- "^ +(-[a-z], )?$option( |,|$)" <<<"$text" || fail "$page has no entry for $option"
done

names=$(grep -o '{"[A-Za-z0-9]*", "[a-z0-9-]*"' "$source_dir/settings/settings.cpp" | cut -d'"' -f2)
[ "$(wc -w <<<"$names")" -gt 0 ] || fail "no stored settings found in settings.cpp"
for name in $names; do
    grep -qw -- "$name" <<<"$text" || fail "$page does not name the setting $name"
done
echo "-- $(wc -w <<<"$options") options and $(wc -w <<<"$names") settings in $(basename "$page")"
