#!/usr/bin/env bash
# A record that another program keeps held for 8 s (the flock command, as
# any user who may read the record can): the game that ends meanwhile waits
# for it and then writes its run; no run is lost. On the stream the waiting
# line goes to the standard error; in a terminal (tmux) it stands on the
# screen's last row while the game waits, and goes when the game goes on;
# in the window (Xvfb) on a bar along the picture's bottom and in its title.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_game.sh"
. "$(dirname "${BASH_SOURCE[0]}")/lib/xvfb.bash"
command -v flock >/dev/null || { echo "flock is missing"; exit 77; }
waiting='another game is writing the score record'

# The record's first field, as the next game reads it.
name_of() { sed -n 1p "$1/highscor.rqp" | tr -d '\r'; }
held() { ! flock -n "$1/highscor.rqp" true; }
# Waits until the record in folder $1 is held by another program.
wait_until_held() { within 10 held "$1" || fail "the record was never held"; }

# --- 1. The stream -----------------------------------------------------------
# Moves 100 and 101 never land: the first bout is lost at once.
stream="$work/stream"
mkdir "$stream"
cp "$source/data/highscor.rqp" "$stream/"
{
    printf 'n\nRex Loser\n10\ny\n'
    for _ in $(seq 3000); do printf '100\n101\n'; done
} >"$work/moves.txt"
flock "$stream/highscor.rqp" sleep 8 &
holder=$!
wait_until_held "$stream"
(cd "$stream" && exec "$build/rqpa" <"$work/moves.txt" >"$work/out.txt" 2>"$work/err.txt")
status=$?
check "the stream: the game ends with status 0 ($status)" test "$status" -eq 0
check "  only once the other program let go of the record" eval "! kill -0 $holder 2>/dev/null"
wait "$holder"
check "  with no error report" eval "! grep -q 'in module RQPA' '$work/out.txt'"
check "  saying on the standard error what it waited for" grep -qF "rqpa: $waiting" "$work/err.txt"
check "  and not in the transcript" eval "! grep -qF '$waiting' '$work/out.txt'"
check "  the record holds the run" test "$(name_of "$stream")" = "Rex Loser"

# --- 2. The terminal ---------------------------------------------------------
term="$work/terminal"
mkdir "$term"
cp "$source/data/highscor.rqp" "$term/"
before=$(cat "$term/highscor.rqp")
open_shell "$term" 100 40
(cd "$term" && exec flock highscor.rqp sh -c 'until [ -e release ]; do sleep 0.1; done') &
holder=$!
wait_until_held "$term"
clear_screen
type_line "$game --mute; echo STATUS=\$?"
check "the terminal: the run reaches a defeat" play_to_defeat Ann
check "  the waiting line shows" wait_for "$waiting…" 20
screen >"$work/waiting-screen.txt"
check "  on the screen's last row" test "$(tail -n 1 "$work/waiting-screen.txt" | sed 's/ *$//')" = "$waiting…"
# The other program keeps the record 8 s more, the game waiting all along.
sleep 8
still_waiting() { screen | grep -qF "$waiting" && [ "$(cat "$term/highscor.rqp")" = "$before" ]; }
check "  still waiting after 8 s, the record untouched" still_waiting
touch "$term/release"
wait "$holder"
check "  once it is let go, the game ends with status 0" wait_for "STATUS=0" 15
check "  the waiting line is gone" eval "! screen | grep -qF '$waiting'"
check "  the record holds the run" test "$(name_of "$term")" = "Ann"
[ "$failures" -eq 0 ] || sed 's/^/  | /' "$work/waiting-screen.txt"

# --- 3. The window -----------------------------------------------------------
window_game="$build/rqpa-window"
if [ ! -x "$window_game" ] || ! command -v Xvfb >/dev/null || ! command -v xdotool >/dev/null; then
    echo "skipped: the window (no window build, Xvfb or xdotool)"
elif start_xvfb "$work" 1024x768; then
    # shellcheck disable=SC2154 # start_xvfb's
    trap 'kill "$xvfb_pid" 2>/dev/null; tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT
    shown="$work/window"
    mkdir "$shown"
    cp "$source/data/highscor.rqp" "$shown/"
    (cd "$shown" && exec flock highscor.rqp sh -c 'until [ -e release ]; do sleep 0.1; done') &
    holder=$!
    wait_until_held "$shown"
    # Leaks in the graphics drivers are the window test's business.
    (cd "$shown" && exec env SDL_AUDIODRIVER=dummy ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
        "$window_game" --mute >out.txt 2>err.txt) &
    window_pid=$!
    wid=$(timeout 20 xdotool search --sync --name '^RQPA$' | head -n1)
    press() { xdotool windowfocus "$wid" && xdotool type --delay 40 -- "$1" && xdotool key Return; }
    titled() { xdotool search --name "$waiting" >/dev/null 2>&1; }
    # The answers, taken ahead by the game while its title plays, then
    # moves 16 and 15 in turn until the waiting shows in the title.
    for answer in y Ann 10 y; do
        press "$answer"
    done
    for ((i = 0; i < 600; i++)); do
        titled && break
        press $((i % 2 == 0 ? 16 : 15))
        sleep 0.2
    done
    check "the window: the title says what the game waits for" titled
    touch "$shown/release"
    wait "$holder"
    within 15 eval "! kill -0 $window_pid 2>/dev/null"
    wait "$window_pid"
    status=$?
    check "  once it is let go, the game ends with status 0 ($status)" test "$status" -eq 0
    check "  saying on the standard error what it waited for" grep -qF "rqpa: $waiting" "$shown/err.txt"
    check "  the record holds the run" test "$(name_of "$shown")" = "Ann"
    [ "$status" -eq 0 ] || sed 's/^/  | /' "$shown/err.txt"
fi

[ "$failures" -eq 0 ]
