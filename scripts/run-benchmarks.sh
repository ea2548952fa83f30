#!/usr/bin/env bash
# Runs every benchmark of bench/ and prints its figures: make bench.
#   run-benchmarks.sh BUILD              every benchmark
#   run-benchmarks.sh BUILD PROGRAM...   only these Google Benchmark
#                                        programs, already built
# Each benchmark compares with a reference measured in the same run: the
# console and device benchmarks (BUILD/*_bench), the whole-process
# figures of bench/startup_bench.sh, and the web page's in headless Chromium
# (bench/web/page_bench.mjs, over the page built in build-web/ or
# RQPA_WEB_BUILD). The run fails when any of them fails: a program that
# ends badly, or a benchmark that reports an error (Google Benchmark prints
# the error and still ends well, so its results are read).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
[ $# -gt 0 ] && shift

results=$(mktemp -d)
trap 'rm -rf "$results"' EXIT
failed=()

# Runs COMMAND, which runs one Google Benchmark program, and fails when it
# ends badly, leaves no results, or any of its benchmarks reports an error.
# The program takes the file for its results from the environment
# (BENCHMARK_OUT), so a script that runs it passes the file on.
measured() { # name command...
    local name=$1 out="$results/$1.json"
    shift
    rm -f "$out"
    if ! BENCHMARK_OUT=$out BENCHMARK_OUT_FORMAT=json "$@"; then
        echo "$name: FAILED: it ended badly" >&2
        failed+=("$name")
        return 1
    fi
    if ! python3 - "$name" "$out" <<'EOF'; then
import json, sys
name, out = sys.argv[1:]
try:
    with open(out) as file:
        text = file.read()
    # The library leaves the file empty when no benchmark matched.
    runs = json.loads(text)["benchmarks"] if text.strip() else []
except (OSError, ValueError, KeyError) as error:
    sys.exit(f"{name}: FAILED: no results ({error})")
if not runs:
    sys.exit(f"{name}: FAILED: no benchmark ran")
errors = [run for run in runs if run.get("error_occurred")]
for run in errors:
    print(f"{name}: FAILED: {run['name']}: {run.get('error_message', '')}", file=sys.stderr)
sys.exit(1 if errors else 0)
EOF
        failed+=("$name")
        return 1
    fi
}

# Says which benchmarks failed, last, where it is seen.
verdict() {
    if [ ${#failed[@]} -gt 0 ]; then
        echo
        echo "The benchmarks FAILED: ${failed[*]}" >&2
        return 1
    fi
}

if [ $# -gt 0 ]; then
    for program in "$@"; do
        echo
        echo "== $(basename "$program")"
        measured "$(basename "$program")" "$program" --benchmark_counters_tabular=true || true
    done
    verdict
    exit
fi

# What the benchmarks need beyond the game: Google Benchmark, and ncurses
# for the terminal's byte counts (only the benchmark links it).
"$root/scripts/install-packages.sh" libbenchmark-dev libncurses-dev pkg-config

cmake -S "$root" -B "$build" -DRQPA_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

for bench in "$build"/*_bench; do
    [ -x "$bench" ] || continue
    name=$(basename "$bench")
    [ "$name" = process_bench ] && continue # run by startup_bench.sh below
    echo
    echo "== $name"
    measured "$name" "$bench" --benchmark_counters_tabular=true || true
done

echo
echo "== the announcement's processor time (bench/terminal_announcement_cost.sh)"
bash "$root/bench/terminal_announcement_cost.sh" "$build" "$root" || failed+=(terminal_announcement_cost.sh)

echo
echo "== whole process (bench/startup_bench.sh)"
measured process_bench bash "$root/bench/startup_bench.sh" "$build" "$root" || true

echo
echo "== the window while the lines flash (bench/window_bench.sh)"
bash "$root/bench/window_bench.sh" "$build" || failed+=(window_bench.sh)

echo
echo "== the web page (bench/web/page_bench.mjs)"
web_build=${RQPA_WEB_BUILD:-$root/build-web}
make --no-print-directory -C "$root" web WEB_BUILD="$web_build"
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} cmake --build "$web_build" --target rqpa_web_reference rqpa_web_reference_bare >/dev/null
(cd "$root/tests/web" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
node "$root/bench/web/page_bench.mjs" "$web_build" || failed+=(page_bench.mjs)
echo
echo "== the page's resume (bench/web/resume_bench.mjs)"
node "$root/bench/web/resume_bench.mjs" "$web_build" || failed+=(resume_bench.mjs)

echo
echo "== the web page's display frames while the lines flash (bench/web/display_frames_bench.mjs)"
node "$root/bench/web/display_frames_bench.mjs" "$web_build" || failed+=(display_frames_bench.mjs)

echo
echo "== the web page as Lighthouse judges it, served compressed (bench/web/lighthouse_bench.mjs)"
node "$root/bench/web/lighthouse_bench.mjs" "$web_build" || failed+=(lighthouse_bench.mjs)
verdict
