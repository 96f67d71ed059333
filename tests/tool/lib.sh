# shellcheck shell=bash
# The renderer's command-line tests' common frame: the tool under test, a scratch folder removed on
# exit, and checks that count their failures.
#   source tests/tool/lib.sh "$1"   # sets tool and work
#   check "what" 'COMMAND'          # counts a failure when COMMAND fails
#   finish                          # the verdict and the exit status
# shellcheck disable=SC2034 # the tool under test, for the scripts that source this
tool=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0

check() {
  if ! eval "$2"; then
    echo "FAIL: $1"
    failures=$((failures + 1))
  fi
}

finish() {
  if [ "$failures" -ne 0 ]; then
    echo "$failures checks failed"
    exit 1
  fi
  echo "all checks passed"
}
