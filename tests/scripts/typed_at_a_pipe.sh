#!/usr/bin/env bash
# Answers typed at a terminal while the transcript goes to a pipe (`rqpa |
# cat`) or to a terminal the game cannot drive (`TERM=dumb rqpa`), as a
# screen reader's user plays: the terminal shows each answer as it is typed,
# and the transcript does not repeat it, so each answer stands once. The
# game is found by its name (lib/tmux_game.sh), so the layout does not
# depend on where the build is.
set -uo pipefail
. "$(dirname "$0")/lib/tmux_game.sh"
cp "$source/data/highscor.rqp" "$work/"

# The whole pane, the rows scrolled away included.
everything() { tmux_ capture-pane -p -S - -t game | sed 's/ *$//'; }
# How many rows of the pane are exactly $1.
rows_of() { everything | grep -cxF -- "$1"; }
# Waits up to 20 seconds for a row that is exactly $1.
wait_row() {
    local tries=200
    while ((tries-- > 0)); do
        [ "$(rows_of "$1")" -gt 0 ] && return 0
        sleep 0.1
    done
    return 1
}
# Types the line $2, then waits for a row that is exactly $3 (tmux shows no
# blanks at a row's end): the next question, waiting for its answer.
answer() { # command, line, row
    type_line "$2"
    check "$1: '$2' is followed by '$3'" wait_row "$3"
}

for command in "$game | cat" "TERM=dumb $game"; do
    # A pane of its own for each command.
    open_shell "$work" 80 40 SDL_AUDIODRIVER=dummy
    answer "$command" "$command; echo SHELL-\"\"DONE" "Do you have a VGA monitor?"
    answer "$command" y "What is your wrestler's name?"
    answer "$command" Ann "How many points for Hit Points?"
    answer "$command" 15 "Is this correct?"
    # Creation over again; a second name whose share is refused ends the game.
    answer "$command" n "What is your wrestler's name?"
    answer "$command" Bo "How many points for Hit Points?"
    answer "$command" 30 "SHELL-DONE"
    for row in "Do you have a VGA monitor? y" "What is your wrestler's name? Ann" \
        "How many points for Hit Points? 15" "How many points for Hit Points? 30"; do
        check "$command: '$row' stands once" test "$(rows_of "$row")" = 1
    done
    for answer in y Ann 15 n Bo 30; do
        check "$command: the answer '$answer' has no row of its own" test "$(rows_of "$answer")" = 0
    done
    check "$command: the refusal follows the last answer" \
        bash -c "grep -A1 -xF 'How many points for Hit Points? 30' | grep -qxF 'Come back when you want to be realistic.'" \
        < <(everything)
    [ "$failures" -gt 0 ] && everything | sed 's/^/  | /'
done

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
