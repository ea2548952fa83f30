#!/usr/bin/env bash
# Runs on the terminal, in tmux: a run recorded on the stream plays back on
# the terminal to the same screens, pauses on a key and goes on with the
# next; and a live game recorded with --cast holds exactly the bytes the
# terminal was sent, as asciinema gives them back.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/tmux_game.sh"
command -v script >/dev/null || { echo "script(1) is missing"; exit 77; }

play=$work/play
mkdir -p "$play"
cp "$source/data/highscor.rqp" "$play/"
start_record=$(cat "$play/highscor.rqp")

# A run on the stream to its defeat.
{
    printf 'y\nBob\n15\ny\n'
    for i in $(seq 1 300); do printf '%d\n\n' $(((i % 16) + 1)); done
} >"$play/keys.txt"
(cd "$play" && "$build/rqpa" --record stream.rqrun <keys.txt >stream.txt 2>/dev/null)
cp "$source/data/highscor.rqp" "$play/"

# Played back in the terminal at its pace. A run on the stream took no time
# at its waits, so the screens that stay are those the game paces: the
# title, for its tune, is the stream's picture of it, row for row; any key
# pauses it there, and the next goes on to the end.
open_shell "$play" 80 25
type_line "$game --replay stream.rqrun"
check "the replay shows the title" wait_for "HIGHEST SCORER" 10
tmux_ send-keys -t game Space
shown=$(screen)
title=$(sed -n '/HIGHEST SCORER/,/^$/p' "$play/stream.txt" | sed '/^$/d')
# The stream leaves out the drawn lines, which the terminal draws with line
# characters around the words: without them, the rows are the stream's.
words=$(screen | sed 's/[│─┌┐└┘├┤┬┴┼·]/ /g; s/ *$//')
while IFS= read -r row; do
    check "the title's row '${row#"${row%%[! ]*}"}' stands where the stream has it" grep -qxF -- "$row" <<<"$words"
done <<<"$title"
# The tune runs 7.5 s before the name is asked: paused, it is not.
sleep 9
check "a key pauses the replay" test "$(screen)" = "$shown"
tmux_ send-keys -t game Space
check "the next key goes on to the stream's last words" wait_for "WINNER: Tusk Varga!!!" 60
check "the replay says what the run earned" wait_for "the run earned the score record" 10
check "the shell's prompt comes back" wait_for_prompt 10
check "the display question stands answered as the run answered it" wait_for "Do you have a VGA monitor? y" 1
check "a replay in the terminal leaves the record as it was" test "$(cat "$play/highscor.rqp")" = "$start_record"

# A live game recorded with --cast: the bytes the terminal got, all of them.
tmux_ kill-session -t game 2>/dev/null
tmux_ new-session -d -s game -x 80 -y 25 \
    "cd '$play' && while [ ! -e go ]; do sleep 0.05; done; env LC_ALL=C.UTF-8 TERM=xterm-256color '$build/rqpa' --mute --cast live.cast; touch done; sleep 600"
tmux_ set-option -t game status off >/dev/null
tmux_ pipe-pane -o -t game "cat >'$play/sent.bin'"
touch "$play/go"
check "the live game asks its question" wait_for "Do you have a VGA monitor?" 10
type_line y
check "the title is drawn" wait_for "HIGHEST SCORER" 10
check "the name is asked after the title's tune" wait_for "What is your wrestler's name?" 20
type_line Ann
check "the share is asked" wait_for "How many points for Hit Points?" 10
type_line 30
check "the live game ends" within 10 test -e "$play/done"
tmux_ pipe-pane -t game
if command -v asciinema >/dev/null; then
    (cd "$play" && script -qec "asciinema cat live.cast >cat.bin" /dev/null >/dev/null)
    # Once the game has given the terminal back, the terminal's own output
    # processing puts a carriage return before each line end it writes.
    sed 's/\r\r$/\r/' "$play/sent.bin" >"$play/written.bin"
    check "asciinema gives back every byte the game wrote to the terminal" cmp "$play/cat.bin" "$play/written.bin"
else
    echo "skipped: asciinema is missing"
fi
check "the live cast ends with the terminal given back" grep -q 'Come back when you want to be realistic' "$play/live.cast"

[ "$failures" -eq 0 ]
