#!/usr/bin/env bash
# The window while the lines flash, on a virtual X server with no graphics
# driver: frames a second and processor time a second of the 16-colour
# announcement in rqpa's window (window_flashing), beside a minimal SDL2
# program presenting the same frames at 60 a second with the same renderer
# in a window of the same size (window_reference). Five runs of each in
# turn at each window size; the medians, and the range.
#
#   window_bench.sh BUILD_DIR
set -euo pipefail

build=$(cd "$1" && pwd)
# shellcheck source=tests/scripts/lib/xvfb.bash
source "$(dirname "${BASH_SOURCE[0]}")/../tests/scripts/lib/xvfb.bash"
command -v Xvfb >/dev/null || { echo "skipped: Xvfb is not installed"; exit 0; }
for program in window_flashing window_reference; do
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

# The frames the window shows, recorded once for the reference.
"$build/window_flashing" --record "$work/frames" >/dev/null

printf '%-10s | %-26s | %-26s | %-22s | %s\n' window "rqpa fps" "rqpa CPU ms/s" "reference CPU ms/s" "ratio, renderer"
for size in 1280x960 1920x1080 1000x750; do
    fps=() ours=() theirs=() ratios=()
    for _ in 1 2 3 4 5; do
        line=$("$build/window_flashing" --size "$size")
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
    done
    ratio=$(printf '%s\n' "${ratios[@]}" | sort -g | awk '{ v[NR] = $1 } END { printf "%.2f", v[int((NR + 1) / 2)] }')
    printf '%-10s | %-26s | %-26s | %-22s | %s\n' "$size" "$(median_range "${fps[@]}")" "$(median_range "${ours[@]}")" \
        "$(median_range "${theirs[@]}")" "${ratio}x, $renderer"
done
