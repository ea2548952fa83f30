#!/usr/bin/env bash
# rqpa starts without SDL: the executable is not linked to it, a scripted
# run through the stream device never loads it, and the terminal loads it
# only once its full screen begins.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
game="$build/rqpa"
[ -x "$game" ] || { echo "FAILED: no game at $game"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source/data/highscor.rqp" "$work/"
cd "$work" || exit 1
no_sdl() { ! grep -qi 'libSDL' "$1"; }

ldd "$game" >linked.txt
check "ldd lists no SDL library" no_sdl linked.txt
check "ldd read the executable" grep -q 'libc\.so' linked.txt

# The dynamic loader names every library it opens (LD_DEBUG=libs).
printf 'n\nAnn\n30\n' | LD_DEBUG=libs LD_DEBUG_OUTPUT="$work/loaded" SDL_AUDIODRIVER=dummy "$game" >out.txt 2>err.txt
cat "$work"/loaded.* >loaded.txt
check "the scripted run ended by the rules" test "$(tail -n 1 out.txt)" = "Come back when you want to be realistic."
check "the loader's report names the C library" grep -q 'libc\.so' loaded.txt
check "a scripted run never loads SDL" no_sdl loaded.txt

# In a terminal: nothing of SDL at the first prompt; loaded for the title.
if command -v tmux >/dev/null; then
    socket="rqpa-sdl-loading-$$"
    tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
    trap 'tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT
    tmux_ new-session -d -s game -x 100 -y 40 \
        "cd '$work' && env LD_DEBUG=libs LD_DEBUG_OUTPUT='$work/terminal' SDL_AUDIODRIVER=dummy TERM=xterm-256color '$game'; sleep 60"
    shows() { # TEXT: waits up to ten seconds for it
        for _ in $(seq 100); do
            tmux_ capture-pane -p -t game | grep -qF -- "$1" && return 0
            sleep 0.1
        done
        return 1
    }
    check "the terminal asks the first question" shows "Do you have a VGA monitor?"
    sleep 0.3
    cat "$work"/terminal.* >at_prompt.txt
    check "at the first prompt SDL is not loaded" no_sdl at_prompt.txt
    tmux_ send-keys -t game y Enter
    check "the title shows" shows "HIGHEST SCORER"
    # The speaker opens on a thread of its own while the title plays.
    sdl_loaded() {
        for _ in $(seq 100); do
            cat "$work"/terminal.* >at_title.txt
            grep -q 'libSDL2' at_title.txt && return 0
            sleep 0.1
        done
        return 1
    }
    check "for the title's tune SDL is loaded" sdl_loaded
else
    echo "skipped the terminal's part: tmux is missing"
fi

[ "$failures" -eq 0 ]
