#!/usr/bin/env bash
# The whole-process figures of the game against a trivial C++ program
# (bench/reference_prompt.cpp) measured in the same run: the time to the
# first question, the peak memory, and the processor time while waiting for
# a key. The measuring is bench/process_bench.cpp; this script builds the
# reference with the build's compiler and hands both programs to it.
#   startup_bench.sh BUILD [SOURCE]
set -euo pipefail

build=$(realpath "${1:-build}")
source_dir=$(realpath "${2:-$(dirname "$0")/..}")

game="$build/rqpa"
bench="$build/process_bench"
for needed in "$game" "$bench"; do
    if [ ! -x "$needed" ]; then
        echo "startup_bench: $needed is missing; build $build with -DRQPA_BENCH=ON first" >&2
        exit 1
    fi
done

compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
reference_dir="$build/bench-reference"
mkdir -p "$reference_dir"
"${compiler:-c++}" -std=c++20 -O2 "$source_dir/bench/reference_prompt.cpp" -o "$reference_dir/reference_prompt"

export RQPA_GAME="$game"
export RQPA_REFERENCE="$reference_dir/reference_prompt"
export RQPA_RECORD="$source_dir/data/highscor.rqp"
"$bench" --benchmark_counters_tabular=true

# The same peak memory by an outside tool, when it is installed.
if [ -x /usr/bin/time ]; then
    folder=$(mktemp -d)
    trap 'rm -rf "$folder"' EXIT
    {
        printf 'y\nBench Presser\n15\ny\n'
        for ((turn = 0; turn < 4000; ++turn)); do printf '%d\n\n' $((turn % 16 + 1)); done
    } > "$folder/script.txt"
    echo
    echo "Peak memory of a scripted whole run, by /usr/bin/time:"
    for program in "$game" "$RQPA_REFERENCE"; do
        cp "$RQPA_RECORD" "$folder/highscor.rqp"
        (cd "$folder" && /usr/bin/time -f "  %M kB max resident, %e s  $(basename "$program")" \
            "$program" < script.txt > /dev/null)
    done
fi
