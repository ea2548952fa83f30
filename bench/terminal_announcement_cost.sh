#!/usr/bin/env bash
# The whole game's processor time while the terminal plays the main-event
# announcement (bench/terminal_announcement_cost.cpp), side by side with
# the same program built against the game as it stood at commit 5f3ac27
# and with ncurses replaying the same frames at their times
# (bench/terminal_announcement_replay.cpp), in interleaved runs. The goals:
# at most 1.05 times ncurses' replay and 1.0 times the earlier build. The
# earlier build is made from the repository's own history, in a folder of
# the build tree; where the source is no git checkout it is left out.
#   terminal_announcement_cost.sh BUILD [SOURCE] [RUNS]
set -euo pipefail

build=$(realpath "${1:-build}")
source_dir=$(realpath "${2:-$(dirname "$0")/..}")
runs=${3:-9}
earlier=5f3ac27

cost="$build/terminal_announcement_cost"
replay="$build/terminal_announcement_replay"
for needed in "$cost" "$replay"; do
    [ -x "$needed" ] || { echo "terminal_announcement_cost: $needed is missing" >&2; exit 1; }
done

# The earlier game, and this program built against it: the program is
# copied in under a name its benchmark folder builds by itself.
old_cost=
old_dir="$build/bench-$earlier"
if git -C "$source_dir" rev-parse --verify -q "$earlier^{commit}" >/dev/null; then
    if [ ! -e "$old_dir/source/CMakeLists.txt" ]; then
        rm -rf "$old_dir"
        mkdir -p "$old_dir/source"
        git -C "$source_dir" archive "$earlier" | tar -x -C "$old_dir/source"
    fi
    cp "$source_dir/bench/terminal_announcement_run.h" "$old_dir/source/bench/"
    cmp -s "$source_dir/bench/terminal_announcement_cost.cpp" "$old_dir/source/bench/terminal_announcement_cost_bench.cpp" ||
        cp "$source_dir/bench/terminal_announcement_cost.cpp" "$old_dir/source/bench/terminal_announcement_cost_bench.cpp"
    compiler=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
    if cmake -S "$old_dir/source" -B "$old_dir/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_TESTING=OFF \
            -DRQPA_BENCH=ON ${compiler:+-DCMAKE_CXX_COMPILER="$compiler"} >"$old_dir/build.log" 2>&1 &&
        cmake --build "$old_dir/build" -j "$(nproc 2>/dev/null || echo 2)" --target terminal_announcement_cost_bench \
            >>"$old_dir/build.log" 2>&1; then
        old_cost="$old_dir/build/terminal_announcement_cost_bench"
    else
        echo "terminal_announcement_cost: the build at $earlier failed (see $old_dir/build.log)" >&2
        exit 1
    fi
else
    echo "(no git history here: the build at $earlier is left out)"
fi

# One run's processor time in milliseconds.
cpu_of() { "$@" | sed -n 's/^cpu_ms=\([0-9.]*\).*/\1/p'; }
median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

status=0
for road in 16 4; do
    : >"$build/cost-now.txt"
    : >"$build/cost-old.txt"
    : >"$build/cost-ncurses.txt"
    for ((run = 0; run < runs; run++)); do
        # xterm-256color, the 16 colour codes: the terminal the earlier
        # build knew.
        env -u COLORTERM TERM=xterm-256color LC_ALL=C.UTF-8 bash -c "$(declare -f cpu_of); cpu_of '$cost' $road" \
            >>"$build/cost-now.txt"
        if [ -n "$old_cost" ]; then
            env -u COLORTERM TERM=xterm-256color LC_ALL=C.UTF-8 bash -c "$(declare -f cpu_of); cpu_of '$old_cost' $road" \
                >>"$build/cost-old.txt"
        fi
        cpu_of "$replay" $road >>"$build/cost-ncurses.txt"
    done
    now=$(median <"$build/cost-now.txt")
    ncurses=$(median <"$build/cost-ncurses.txt")
    echo "The $road-colour announcement, processor time of the whole process, median of $runs interleaved runs:"
    printf '  this build        %8.2f ms  (%s)\n' "$now" "$(sort -g "$build/cost-now.txt" | tr '\n' ' ')"
    printf '  ncurses replaying %8.2f ms  (%s)\n' "$ncurses" "$(sort -g "$build/cost-ncurses.txt" | tr '\n' ' ')"
    per_ncurses=$(awk -v a="$now" -v b="$ncurses" 'BEGIN { printf "%.3f", a / b }')
    echo "  this build / ncurses: $per_ncurses (goal: at most 1.05)"
    over() { awk -v r="$1" -v goal="$2" 'BEGIN { exit !(r > goal) }'; }
    # The goals stand for the 16-colour announcement; the 4-colour one
    # (four frames, well under a millisecond) is shown beside it.
    if [ "$road" = 16 ] && over "$per_ncurses" 1.05; then status=1; fi
    if [ -n "$old_cost" ]; then
        old=$(median <"$build/cost-old.txt")
        printf '  build at %s  %8.2f ms  (%s)\n' "$earlier" "$old" "$(sort -g "$build/cost-old.txt" | tr '\n' ' ')"
        per_old=$(awk -v a="$now" -v b="$old" 'BEGIN { printf "%.3f", a / b }')
        echo "  this build / the build at $earlier: $per_old (goal: at most 1.0)"
        if [ "$road" = 16 ] && over "$per_old" 1.0; then status=1; fi
    fi
done
rm -f "$build/cost-now.txt" "$build/cost-old.txt" "$build/cost-ncurses.txt"
exit $status
