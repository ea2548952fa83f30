#!/usr/bin/env bash
# Runs every benchmark of bench/ and prints its figures: make bench.
#   run-benchmarks.sh BUILD
# Each benchmark compares with a reference measured in the same run: the
# console and device benchmarks (BUILD/*_bench), the whole-process
# figures of bench/startup_bench.sh, and the web page's in headless Chromium
# (bench/web/page_bench.mjs, over the page built in build-web/ or
# RQPA_WEB_BUILD).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac

# What the benchmarks need beyond the game: Google Benchmark, and ncurses
# for the terminal's byte counts (only the benchmark links it).
"$root/scripts/install-packages.sh" libbenchmark-dev libncurses-dev pkg-config

cmake -S "$root" -B "$build" -DRQPA_BENCH=ON >/dev/null
cmake --build "$build" -j "$(nproc 2>/dev/null || echo 2)"

status=0
for bench in "$build"/*_bench; do
    [ -x "$bench" ] || continue
    name=$(basename "$bench")
    [ "$name" = process_bench ] && continue # run by startup_bench.sh below
    echo
    echo "== $name"
    "$bench" --benchmark_counters_tabular=true || status=1
done

echo
echo "== whole process (bench/startup_bench.sh)"
bash "$root/bench/startup_bench.sh" "$build" "$root" || status=1

echo
echo "== the window while the lines flash (bench/window_bench.sh)"
bash "$root/bench/window_bench.sh" "$build" || status=1

echo
echo "== the web page (bench/web/page_bench.mjs)"
web_build=${RQPA_WEB_BUILD:-$root/build-web}
make --no-print-directory -C "$root" web WEB_BUILD="$web_build"
NODE_PATH=/usr/share/nodejs${NODE_PATH:+:$NODE_PATH} cmake --build "$web_build" --target rqpa_web_reference rqpa_web_reference_bare >/dev/null
(cd "$root/tests/web" && npm ci --no-audit --no-fund --ignore-scripts --loglevel=error)
node "$root/bench/web/page_bench.mjs" "$web_build" || status=1
exit $status
