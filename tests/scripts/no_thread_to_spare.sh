#!/usr/bin/env bash
# A player at the system's limit on processes has no thread to spare for the
# speaker or the window's watch for signals. The terminal plays on without
# sound: the title comes, and Ctrl-C ends the game with 130 and leaves the
# terminal as it was. The window says in one line why it cannot open, and
# ends with 1. The limit is set for a user who has no other process, nobody,
# so the test runs as root; elsewhere it is skipped.
set -uo pipefail
[ "$(id -u)" = 0 ] || { echo "SKIP: only root can play as another user"; exit 77; }
for tool in setpriv prlimit python3; do
    command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
. "$(dirname "$0")/lib/tmux_game.sh"
xvfb_pid=
trap '[ -z "$xvfb_pid" ] || kill "$xvfb_pid" 2>/dev/null; tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT

# The game and its record where nobody may run and write them.
chmod 711 "$work"
play=$work/play
mkdir "$play"
cp "$build/rqpa" "$source/data/highscor.rqp" "$play/"
[ ! -x "$build/rqpa-window" ] || cp "$build/rqpa-window" "$play/"
chmod 777 "$play"
chmod 666 "$play/highscor.rqp"
# nobody, with no process beyond the one started. The sanitizers' leak
# check needs a thread of its own at the end, so it is left out.
as_nobody="setpriv --reuid=nobody --regid=nogroup --clear-groups prlimit --nproc=1 env"
as_nobody+=" ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 SDL_AUDIODRIVER=dummy"

thread_refused() {
    # shellcheck disable=SC2086 # the words of the command
    ! (cd "$play" && $as_nobody python3 -c 'import threading; threading.Thread(target=print).start()') 2>/dev/null
}
check "at the limit a new thread is refused" thread_refused

# --- the terminal ---
open_shell "$play" 100 40
type_line "stty -a > before.txt; $as_nobody ./rqpa"
wait_for "Do you have a VGA monitor?" 10 >/dev/null
type_line y
check "the title comes without a speaker" wait_for "HIGHEST SCORER" 10
# The game ends as interrupted, and the shell drops the rest of its line:
# the status and the settings are asked for on lines of their own.
tmux_ send-keys -t game C-c
check "the shell's prompt comes back" wait_for_prompt 10
type_line 'echo STATUS=$?'
check "Ctrl-C ends the game with 130" wait_for "STATUS=130" 10
type_line 'stty -a > after.txt; echo SETTINGS-""SAVED'
wait_for "SETTINGS-SAVED" 10 >/dev/null
check "the terminal is as it was" cmp -s "$play/before.txt" "$play/after.txt"
# What the C++ runtime and the shell say of a game cut short.
check "  and nothing was said of the thread" test -z "$(screen | grep "terminate called\|what():\|Aborted\|thread")"

# --- the window ---
if [ -x "$play/rqpa-window" ] && command -v Xvfb >/dev/null; then
    source "$source/tests/scripts/lib/xvfb.bash"
    if start_xvfb "$work" 640x480; then
        # shellcheck disable=SC2086 # the words of the command
        (cd "$play" && exec timeout 20 $as_nobody ./rqpa-window >"$work/window.out" 2>"$work/window.err")
        status=$?
        said=$(cat "$work/window.err")
        check "the window ends with 1" test "$status" = 1
        case $said in
        "rqpa-window: no thread to watch for signals: "*) pass "in one line: $said" ;;
        *) fail "the window said: $said" ;;
        esac
        check "  and writes nothing else" test "$(wc -l <"$work/window.err")" = 1 -a ! -s "$work/window.out"
    else
        fail "no X server for the window"
    fi
else
    echo "note: no window built here, or no Xvfb: the window is not tried"
fi

[ "$failures" -eq 0 ]
