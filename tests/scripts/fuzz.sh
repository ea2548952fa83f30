#!/usr/bin/env bash
# Fuzzes every parser of outside input for a bounded time, with libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer, in a clang build of its
# own (the project in fuzz/). Each target first runs the saved regression
# inputs of fuzz/regressions/TARGET/, then fuzzes from the seeds of
# fuzz/corpus/TARGET/ and the corpus it grew in earlier runs.
#   fuzz.sh BUILD SOURCE
# The clang build sits beside BUILD, in build-fuzz, shared by the test runs
# of every build (one at a time), so each run goes on from the corpus the
# last one grew. Environment: RQPA_FUZZ_SECONDS (per target, default 15),
# RQPA_FUZZ_BUILD (another folder for the clang build).
# Exits 77 (skipped) only when clang is missing.
set -uo pipefail

build=$(realpath "${1:?build folder}")
source_dir=$(realpath "${2:-$(dirname "$0")/../..}")
seconds=${RQPA_FUZZ_SECONDS:-15}
fuzz_build=${RQPA_FUZZ_BUILD:-$(dirname "$build")/build-fuzz}

compiler=$(command -v clang++ || command -v clang++-14 || true)
if [ -z "$compiler" ]; then
    echo "SKIP: clang++ is not installed (Debian: clang, libclang-rt-14-dev)"
    exit 77
fi

mkdir -p "$fuzz_build"
# One run at a time in the folder.
exec 9>"$fuzz_build/.lock"
flock 9

echo "== configuring $fuzz_build with $compiler"
if ! cmake -S "$source_dir/fuzz" -B "$fuzz_build" -DCMAKE_CXX_COMPILER="$compiler" \
        -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$fuzz_build/configure.log" 2>&1; then
    cat "$fuzz_build/configure.log"
    echo "FAIL: the fuzz project does not configure"
    exit 1
fi
if ! cmake --build "$fuzz_build" -j "$(nproc 2>/dev/null || echo 2)"; then
    echo "FAIL: the fuzz targets do not build"
    exit 1
fi

mapfile -t targets < "$fuzz_build/fuzz_targets.txt"
if [ ${#targets[@]} -eq 0 ]; then
    echo "FAIL: no fuzz targets were built"
    exit 1
fi

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# One target: the regression inputs, then the timed run. Its log is kept in
# the build folder; the first lines of a failure are shown.
run_target() {
    local name=$1 index=$2
    local work="$fuzz_build/runs/$name"
    local corpus="$work/corpus" artifacts="$work/artifacts"
    local seeds="$source_dir/fuzz/corpus/$name"
    local regressions="$source_dir/fuzz/regressions/$name"
    mkdir -p "$corpus" "$artifacts"
    local limits=(-rss_limit_mb=2048 -malloc_limit_mb=1024 -timeout=10 -max_len=4096)

    if [ -d "$regressions" ] && [ -n "$(ls -A "$regressions")" ]; then
        if ! "$fuzz_build/$name" "${limits[@]}" "$regressions"/* >"$work/regressions.log" 2>&1 </dev/null; then
            echo "FAIL: $name fails on a saved regression input:"
            tail -40 "$work/regressions.log"
            return 1
        fi
    fi

    local inputs=("$corpus" "$seeds")
    # A fixed seed per target: the same run gives the same search.
    if ! "$fuzz_build/$name" "${limits[@]}" -seed=$((1000 + index)) -max_total_time="$seconds" \
            -print_final_stats=1 -artifact_prefix="$artifacts/" "${inputs[@]}" \
            >"$work/fuzz.log" 2>&1 </dev/null; then
        echo "FAIL: $name found a failing input (kept in $artifacts/):"
        grep -v '^#' "$work/fuzz.log" | tail -60
        return 1
    fi
    local runs
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/fuzz.log")
    echo "ok: $name, ${runs:-?} inputs in ${seconds} s, corpus $(find "$corpus" -type f | wc -l) files"
}

echo "== fuzzing ${targets[*]} for ${seconds} s each, side by side"
pids=()
for i in "${!targets[@]}"; do
    run_target "${targets[$i]}" "$i" > "$fuzz_build/${targets[$i]}.result" 2>&1 &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    wait "${pids[$i]}" || status=1
    cat "$fuzz_build/${targets[$i]}.result"
done
exit $status
