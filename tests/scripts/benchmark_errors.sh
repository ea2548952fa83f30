#!/usr/bin/env bash
# make bench fails when a benchmark fails: the benchmarks' run
# (scripts/run-benchmarks.sh) reads each benchmark's results, so a benchmark
# that reports an error fails the run although the library ends well after
# it, as do a program that ends badly and one whose benchmarks never ran.
# The benchmarks are those of a small program of the tests
# (support/benchmark_errors.cpp), picked by name.
#
#   benchmark_errors.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
program=$build/benchmark_errors
[ -x "$program" ] || { echo "SKIP: $program is not built (Debian: libbenchmark-dev)"; exit 77; }
said=$(mktemp)
trap 'rm -f "$said"' EXIT

# Runs the benchmarks FILTER picks through the run; true when it ends as
# OUTCOME says and, when it fails, says WORDS.
ends() { # filter outcome words
    local status=0
    BENCHMARK_FILTER=$1 bash "$source/scripts/run-benchmarks.sh" "$build" "$program" >"$said" 2>&1 || status=$?
    if [ "$2" = passes ]; then
        [ "$status" -eq 0 ] && ! grep -q FAILED "$said"
    else
        [ "$status" -ne 0 ] && grep -qF "$3" "$said" && grep -q "The benchmarks FAILED: benchmark_errors" "$said"
    fi || { sed 's/^/    /' "$said" | tail -20; return 1; }
}

# benchmarks ; the run ; what it says
while IFS=';' read -r filter outcome words; do
    [ -n "$filter" ] || continue
    check "the run $outcome with the benchmarks $filter" ends "$filter" "$outcome" "$words"
done <<'CASES'
^Measured/;passes;
^Refused/;fails;benchmark_errors: FAILED: Refused/iterations:1: the answer never came
^(Measured|Refused)/;fails;benchmark_errors: FAILED: Refused/iterations:1: the answer never came
^Crashed/;fails;benchmark_errors: FAILED: it ended badly
^Nothing/;fails;benchmark_errors: FAILED: no benchmark ran
CASES

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
