# The script tests' one check: runs a command, says "ok" or "FAILED" with
# its description, and counts the failures for the script's last line.
failures=0
check() { # description, command...
    local what=$1
    shift
    if "$@"; then echo "ok: $what"; else echo "FAILED: $what"; failures=$((failures + 1)); fi
}
