# shellcheck shell=bash
# The script tests' one way of telling a result: check runs a command, and
# says "ok" or "FAILED" with its description; pass and fail tell a verdict
# the script reached itself. Failures are counted for the script's last line.
failures=0
pass() { echo "ok: $*"; }
fail() { echo "FAILED: $*"; failures=$((failures + 1)); }
check() { # description, command...
    local what=$1
    shift
    if "$@"; then pass "$what"; else fail "$what"; fi
}
