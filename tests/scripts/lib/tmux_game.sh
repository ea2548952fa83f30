# shellcheck shell=bash disable=SC2034 # its variables are the sourcing scripts'
# What the tmux tests of the game share; sourced with the build and source
# folders as $1 and $2. Sets game (the command that starts the game in the
# test's shells), work (a folder removed at the end) and tmux_ (tmux on a
# server of this test's own), and the helpers below.
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
game="$build/rqpa"
command -v tmux >/dev/null || { echo "tmux is missing"; exit 77; }
[ -x "$game" ] || { echo "FAILED: no game at $game"; exit 1; }

export LC_ALL=C.UTF-8
work=$(mktemp -d)
# The shells find the game by its name, as a player's would: a link on their
# PATH, so that the line typed is as long wherever the build folder is.
mkdir "$work/bin"
ln -s "$game" "$work/bin/rqpa"
export PATH="$work/bin:$PATH"
game=rqpa
socket="rqpa-$(basename "$0" .sh)-$$"
# The server stays up when a test ends its only session to open the next:
# otherwise the new session may reach a server on its way out, and every
# command after it finds no server at all.
printf 'set -g exit-empty off\n' >"$work/tmux.conf"
tmux_() { tmux -L "$socket" -f "$work/tmux.conf" "$@"; }
trap 'tmux_ kill-server 2>/dev/null; rm -rf "$work"' EXIT
prompt='SHELL-PROMPT$ '

# shellcheck source=check.bash
. "$(dirname "${BASH_SOURCE[0]}")/check.bash"
screen() { tmux_ capture-pane -p -t game; }
type_line() { tmux_ send-keys -t game -l -- "$1"; tmux_ send-keys -t game Enter; }
# Waits up to $2 seconds until the screen shows the fixed text $1.
wait_for() {
    local tries=$(($2 * 10))
    while ((tries-- > 0)); do
        screen | grep -qF -- "$1" && return 0
        sleep 0.1
    done
    echo "  (waited in vain for: $1)"
    screen | sed 's/^/  | /'
    return 1
}
# Runs the command given until it passes, for up to $1 seconds: for what
# the game shows or plays a moment after a key.
within() {
    local tries=$(($1 * 10))
    shift
    until "$@"; do
        ((tries-- > 0)) || return 1
        sleep 0.1
    done
}
# The shell's screen once Ctrl-L has cleared it: the prompt alone on the
# first row, the cursor after it.
cleared() {
    [ "$(screen | sed -n '1s/ *$//p')" = "${prompt% }" ] && [ -z "$(screen | sed 1d | tr -d ' \n')" ] &&
        [ "$(tmux_ display -p -t game '#{cursor_y},#{cursor_x}')" = "0,${#prompt}" ]
}
# Clears the shell's screen and waits until it is clear, so that the line
# typed next starts on the first row and no screen before it is read.
clear_screen() {
    tmux_ send-keys -t game C-l
    within 5 cleared && return 0
    fail "Ctrl-L did not leave the prompt alone on a clear screen (cursor at $(tmux_ display -p -t game \
        '#{cursor_y},#{cursor_x}'))"
    screen | sed 's/^/  | /'
    return 1
}
# A shell of the test's own in a tmux window of W x H: bash with no profile
# in FOLDER, with any VAR=value given added to its environment. Returns
# once its prompt shows.
open_shell() { # FOLDER W H [VAR=value...]
    local folder=$1 width=$2 height=$3
    shift 3
    tmux_ kill-session -t game 2>/dev/null
    tmux_ new-session -d -s game -x "$width" -y "$height" \
        "cd '$folder' && env -i PATH='$PATH' HOME='$work' HISTFILE=/dev/null LC_ALL=C.UTF-8 TERM=xterm-256color \
            PS1='$prompt' $* bash --norc --noprofile -i" ||
        { echo "FAILED: tmux opened no session"; exit 1; }
    tmux_ set-option -t game status off >/dev/null
    wait_for_prompt 10
}
# Whether the last row with anything on it is the shell's prompt.
prompt_back() { [ "$(screen | sed 's/ *$//' | grep -v '^$' | tail -n 1)" = "${prompt% }" ]; }
# Waits up to $1 seconds for the shell's prompt to come back.
wait_for_prompt() {
    within "$1" prompt_back && return 0
    echo "  (the shell's prompt did not come back)"
    screen | sed 's/^/  | /'
    return 1
}
# Plays the game just started at the shell's prompt to its defeat: the
# 16-colour road, the name $1 with 10 hit points, then moves 16 and 15 in
# turn, a line at a time, for every move and pause (a won bout only goes on
# to the next) until the defeat's winner line shows; then no more keys, so
# none reaches the shell. False when no defeat came.
play_to_defeat() { # NAME
    wait_for "Do you have a VGA monitor?" 10 >/dev/null
    type_line "y"
    wait_for "What is your wrestler's name?" 20 >/dev/null
    type_line "$1"
    wait_for "How many points for Hit Points?" 5 >/dev/null
    type_line "10"
    wait_for "Is this correct?" 5 >/dev/null
    type_line "y"
    local i shown
    for ((i = 0; i < 600; i++)); do
        shown=$(screen)
        [[ "$shown" == *"WINNER:"* && "$shown" != *"Press any key"* ]] && return 0
        type_line $((i % 2 == 0 ? 16 : 15))
        sleep 0.2
    done
    return 1
}
