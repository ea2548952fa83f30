#!/usr/bin/env bash
# The window on a virtual X server with no graphics driver, beside a
# minimal SDL2 program with the same renderer in a window of the same size
# (window_reference), five runs of each in turn; the medians, and the range:
# - at the first prompt of rqpa-window left to choose its renderer: the
#   resident memory, the threads, and the time from the start to the first
#   frame (window_present_clock, preloaded, notes when each frame is shown);
# - while the 16-colour announcement's lines flash (window_flashing):
#   frames a second, processor time a second, and the longest time between
#   two frames, with the window's own renderer at three sizes and with
#   OpenGL, drawn here by the processor (llvmpipe), at 1920x1080; the
#   reference presents the same frames at 60 a second.
#
#   window_bench.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
# shellcheck source=tests/scripts/lib/xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/../tests/scripts/lib/xvfb.bash"
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 0; }
for program in window_flashing window_reference window_present_clock.so rqpa-window; do
    [ -x "$build/$program" ] || { echo "skipped: $build/$program is not built (no window)"; exit 0; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/rqpa-window-bench-XXXXXX")
xvfb_pid=
cleanup() {
    [ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

start_xvfb "$work" 1920x1080
export SDL_AUDIODRIVER=dummy

field() { sed -n "s/.*\\b$1=\\([^ ]*\\).*/\\1/p"; } # NAME < LINE
median_range() { # VALUES...: "median (min to max)"
    printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { printf "%.1f (%.1f to %.1f)", v[int((NR + 1) / 2)], v[1], v[NR] }'
}

# --- the first prompt ---
source_dir=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cp "$source_dir/data/highscor.rqp" "$work/"
# Starts PROGRAM..., waits for FRAMES frames and a settling half second,
# and prints "rss_kb threads first_frame_ms gl_mapped"; then ends it.
first_prompt() { # FRAMES PROGRAM...
    local frames=$1 log=$work/presents started pid rss threads first gl
    shift
    rm -f "$log"
    started=$(date +%s%N)
    (cd "$work" && exec env RQPA_PRESENT_LOG="$log" LD_PRELOAD="$build/window_present_clock.so" "$@" \
        </dev/null >/dev/null 2>&1) &
    pid=$!
    for _ in $(seq 200); do
        [ -s "$log" ] && [ "$(wc -l <"$log")" -ge "$frames" ] && break
        sleep 0.05
    done
    sleep 0.5 # the speaker opens in the background after the first frame
    rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$pid/status")
    threads=$(awk '/^Threads:/ { print $2 }' "/proc/$pid/status")
    gl=$(grep -cE '/lib(GL|GLX|EGL|gallium|LLVM)[^/]*\.so|_dri\.so' "/proc/$pid/maps" || true)
    first=$(head -n1 "$log")
    kill -TERM "$pid"
    wait "$pid" 2>/dev/null || true
    awk -v r="$rss" -v t="$threads" -v f="$first" -v s="$started" -v g="$gl" \
        'BEGIN { printf "%d %d %.1f %d\n", r, t, (f - s) / 1e6, g }'
}
ours_rss=() ours_threads=() ours_first=() ours_gl=() ref_rss=() ref_threads=() ref_first=()
for _ in 1 2 3 4 5; do
    read -r rss threads first gl < <(first_prompt 2 env -u SDL_RENDER_DRIVER "$build/rqpa-window")
    ours_rss+=("$rss") ours_threads+=("$threads") ours_first+=("$first") ours_gl+=("$gl")
    read -r rss threads first _ < <(first_prompt 1 env SDL_RENDER_DRIVER=software "$build/window_reference" --first \
        1280 960 0 0 1280 960)
    ref_rss+=("$rss") ref_threads+=("$threads") ref_first+=("$first")
done
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
echo "At the first prompt, 1280x960, rqpa-window left to choose (it takes SDL's software renderer here)"
echo "beside the reference with SDL_RENDER_DRIVER=software:"
printf '%-22s | %-30s | %-30s | %s\n' figure rqpa-window reference "rqpa ÷ reference"
printf '%-22s | %-30s | %-30s | %s\n' "resident memory, kB" "$(median_range "${ours_rss[@]}")" "$(median_range "${ref_rss[@]}")" \
    "$(awk -v a="$(median "${ours_rss[@]}")" -v b="$(median "${ref_rss[@]}")" 'BEGIN { printf "%.2f", a / b }')"
printf '%-22s | %-30s | %-30s | %s\n' threads "$(median_range "${ours_threads[@]}")" "$(median_range "${ref_threads[@]}")" -
printf '%-22s | %-30s | %-30s | %s\n' "first frame, ms" "$(median_range "${ours_first[@]}")" "$(median_range "${ref_first[@]}")" \
    "$(awk -v a="$(median "${ours_first[@]}")" -v b="$(median "${ref_first[@]}")" 'BEGIN { printf "%.2f", a / b }')"
echo "OpenGL libraries mapped by rqpa-window: $(median "${ours_gl[@]}") (of ${ours_gl[*]})"
echo

# --- while the lines flash ---
# The frames the window shows, recorded once for the reference.
"$build/window_flashing" --record "$work/frames" >/dev/null

printf '%-16s | %-22s | %-24s | %-24s | %-22s | %-22s | %s\n' window "rqpa fps" "rqpa CPU ms/s" "reference CPU ms/s" \
    "rqpa longest gap ms" "reference longest ms" "ratio, renderer"
for run in 1280x960 1920x1080 1000x750 1920x1080,opengl; do
    size=${run%,*}
    asked=
    [ "$run" = "$size" ] || asked=${run#*,}
    fps=() ours=() theirs=() ratios=() gaps=() ref_gaps=()
    for _ in 1 2 3 4 5; do
        line=$(env ${asked:+SDL_RENDER_DRIVER=$asked} "$build/window_flashing" --size "$size")
        renderer=$(field renderer <<<"$line")
        area=$(field area <<<"$line")
        seconds=$(field seconds <<<"$line")
        frames=$(field frames <<<"$line")
        cpu=$(field cpu_ms <<<"$line")
        IFS=, read -r ax ay aw ah <<<"$area"
        reference=$(SDL_RENDER_DRIVER=$renderer "$build/window_reference" "$work/frames" "${size%x*}" "${size#*x}" \
            "$ax" "$ay" "$aw" "$ah")
        ref_cpu=$(field cpu_ms <<<"$reference")
        ref_seconds=$(field seconds <<<"$reference")
        fps+=("$(awk -v f="$frames" -v s="$seconds" 'BEGIN { print f / s }')")
        ours+=("$(awk -v c="$cpu" -v s="$seconds" 'BEGIN { print c / s }')")
        theirs+=("$(awk -v c="$ref_cpu" -v s="$ref_seconds" 'BEGIN { print c / s }')")
        ratios+=("$(awk -v a="${ours[-1]}" -v b="${theirs[-1]}" 'BEGIN { print a / b }')")
        gaps+=("$(field longest_ms <<<"$line")")
        ref_gaps+=("$(field longest_ms <<<"$reference")")
    done
    ratio=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }')
    printf '%-16s | %-22s | %-24s | %-24s | %-22s | %-22s | %s\n' "$run" "$(median_range "${fps[@]}")" \
        "$(median_range "${ours[@]}")" "$(median_range "${theirs[@]}")" "$(median_range "${gaps[@]}")" \
        "$(median_range "${ref_gaps[@]}")" "${ratio}x, $renderer"
done
