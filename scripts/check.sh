#!/usr/bin/env bash
# The tree's static checks, each run whatever the others found: every tracked C++ source and header
# as .clang-format says; every tracked shell script (and .ci/run) clean at shellcheck's warning level;
# clang-tidy with the tree's .clang-tidy over the translation units of a configured tree's
# compile_commands.json, the tree's generated files and the tests left out. One line for each check
# on what passed or failed, the findings on standard error; exits 1 if any check failed. Usage:
#   check.sh [BUILD_DIR]   (default build/host, as scripts/build.sh host makes it)
set -euo pipefail
if [ $# -gt 1 ]; then
    echo "check: one build folder at most, got $#: $*" >&2
    echo "usage: check.sh [BUILD_DIR]" >&2
    exit 2
fi
root=$(cd "$(dirname "$0")/.." && pwd)
# The build folder as the caller names it, from the caller's folder.
build=${1:-$root/build/host}
case $build in
    /*) ;;
    *) build=$PWD/$build ;;
esac
cd "$root"
shown=${build#"$root"/}

failed=0
log=$(mktemp)
trap 'rm -f "$log"' EXIT

# Says that WHAT passed, or that it failed with the findings in the log.
verdict() {
    local status=$1 what=$2
    if [ "$status" -eq 0 ]; then
        echo "check: passed: $what"
    else
        cat "$log" >&2
        echo "check: FAILED: $what"
        failed=1
    fi
}

# clang-tidy's findings on standard input, each once (one in a header is found by every unit that
# includes it), without its counts of the warnings it did not show.
findings_once() {
    awk 'BEGIN { shown = 1 }
         /^[^ ].*:[0-9]+:[0-9]+: (fatal error|error|warning): / { shown = !seen[$0]++ }
         /^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$/ { next }
         shown { print }'
}

mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
status=0
clang-format --dry-run --Werror -- "${sources[@]}" >"$log" 2>&1 || status=$?
verdict "$status" "clang-format --dry-run --Werror over ${#sources[@]} C++ files"

mapfile -d '' scripts < <(git ls-files -z -- '*.sh' .ci/run)
status=0
shellcheck -S warning -f gcc -- "${scripts[@]}" >"$log" 2>&1 || status=$?
verdict "$status" "shellcheck -S warning over ${#scripts[@]} shell scripts"

# The translation units of the tree's own sources, each once, with their paths below the root.
units=()
status=0
if [ ! -f "$build/compile_commands.json" ]; then
    echo "no $shown/compile_commands.json: configure the tree first (bash scripts/build.sh host)" >"$log"
    status=1
else
    build_path=$(cd "$build" && pwd)
    mapfile -t units < <(jq -r '.[].file' "$build/compile_commands.json" | sort -u \
        | while read -r file; do
              case $file in
                  "$build_path"/* | "$root"/tests/*) ;;
                  "$root"/*) printf '%s\n' "${file#"$root"/}" ;;
              esac
          done)
    if [ ${#units[@]} -eq 0 ]; then
        echo "no source of the tree in $shown/compile_commands.json" >"$log"
        status=1
    else
        # One clang-tidy a unit, as many at once as there are cores; each unit's findings are
        # printed together once it is done.
        printf '%s\0' "${units[@]}" | xargs -0 -P "$(nproc)" -n 1 bash -c '
            out=$(clang-tidy -p "$0" --quiet "$1" 2>&1) || { printf "%s\n" "$out"; exit 1; }' \
            "$build" 2>&1 | findings_once >"$log" || status=$?
    fi
fi
verdict "$status" "clang-tidy over ${#units[@]} translation units of $shown"

exit "$failed"
