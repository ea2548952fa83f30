# A virtual X server on a free display number, told through a file
# descriptor: start_xvfb WORK_DIR SIZE (e.g. 1920x1080) sets xvfb_pid and
# exports DISPLAY, or says why not and returns 1. The caller stops it.
start_xvfb() {
    Xvfb -displayfd 3 -screen 0 "$2x24" -nolisten tcp 3>"$1/display" >"$1/xvfb.log" 2>&1 &
    # shellcheck disable=SC2034 # the caller's
    xvfb_pid=$!
    for _ in $(seq 100); do
        [ -s "$1/display" ] && break
        sleep 0.1
    done
    if [ ! -s "$1/display" ]; then
        echo "Xvfb did not start"
        cat "$1/xvfb.log"
        return 1
    fi
    DISPLAY=:$(head -n1 "$1/display")
    export DISPLAY
}
