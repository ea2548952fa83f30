#!/usr/bin/env bash
# The game in the size most terminal emulators open with, 80 x 24, in tmux:
# both presentations from the first question through the title, creation,
# the announcement and a bout to its end, checking that every screen's
# words and outlines are on show; Ctrl-Z held 3 s during the title, which
# must not shorten it; and the fatal report of a missing record with its
# prompt, readable there too.
set -uo pipefail
. "$(dirname "$0")/lib/tmux_game.sh"
mkdir "$work/play" "$work/empty"
# Each section that plays starts from the starter record: a bout lost
# before it writes today's date into the record.
starter_record() { cp "$source/data/highscor.rqp" "$work/play/"; }

show_screen() { screen | sed 's/^/  | /'; }
row() { screen | sed -n "${1}p" | sed 's/ *$//'; }
# The character at row $1, column $2 (cut counts bytes, not characters).
at() { local line; line=$(row "$1"); printf '%s' "${line:$(($2 - 1)):1}"; }
# The last row with something on it, of the screen or of the text on stdin.
last_of() { sed 's/ *$//' | grep -v '^$' | tail -n 1; }
# The text as 40-column screens show it: each character and a blank.
wide() { printf '%s' "$1" | sed 's/./& /g; s/ $//'; }
# Every text given is on the screen at once, within 5 s: a screen comes a
# line at a time, and the text waited for may not be its last.
all_shown() {
    within 5 shown_now "$@" && return 0
    echo "  (not on show: $missing)"
    show_screen
    return 1
}
# Whether every text given is on the screen now; the first that is not is
# left in missing.
shown_now() {
    local s
    s=$(screen)
    for missing in "$@"; do
        grep -qF -- "$missing" <<<"$s" || return 1
    done
}
corners() { screen | grep -o '[┌┐└┘]' | wc -l; }
now() { date +%s.%N; }
at_least() { awk -v a="$1" -v b="$2" 'BEGIN { exit !(a >= b) }'; }

# Plays the bout until a winner is called: moves 16 and 17 in turn at each
# "Which move?", a key at each "Press any key to continue...".
fight() { # the winner line's text as the screen shows it
    local moves=(16 17) turn=0 tries=1200 last before
    while ((tries-- > 0)); do
        before=$(screen)
        grep -q "WINNER:\|W I N N E R :" <<<"$before" && return 0
        last=$(last_of <<<"$before")
        if [ "$last" = "Which move?" ]; then
            type_line "${moves[$((turn++ % 2))]}"
        elif [ "$last" = "Press any key to continue..." ]; then
            tmux_ send-keys -t game Space
        else
            sleep 0.1
            continue
        fi
        # Wait for the game to take the answer before looking again: the
        # screen changes, though its last row may be the same prompt again.
        for _ in $(seq 50); do
            [ "$(screen)" != "$before" ] && break
            sleep 0.1
        done
    done
    echo "  (the bout did not end)"
    show_screen
    return 1
}

record_name=$(sed -n 1p "$source/data/highscor.rqp" | tr -d '\r')
record_opponent=$(sed -n 2p "$source/data/highscor.rqp" | tr -d '\r')
record_date=$(sed -n 3p "$source/data/highscor.rqp" | tr -d '\r')

# --- 1. The 16-colour road, with Ctrl-Z held during the title ---------------
starter_record
open_shell "$work/play" 80 24
type_line "stty -a > before.txt"
clear_screen
type_line "$game"
wait_for "Do you have a VGA monitor?" 10
check "the question stands inline at 80 x 24" test "$(row 2)" = "Do you have a VGA monitor?"
type_line "y"
wait_for "HIGHEST SCORER" 10
title_shown=$(now)
check "16-colour title: every word on show" all_shown \
    "The Rattle's Quarry Wrestling Federation Presents..." "RQPA-THE VIDEO GAME" "HIGHEST SCORER" \
    "$record_name got to" "$record_opponent" "On $record_date"
check "16-colour title: all twelve outline corners" test "$(corners)" -eq 12
check "16-colour title: the three tops are the first three rows" \
    test "$(at 1 1)$(at 2 4)$(at 3 7)" = "┌┌┌"
check "16-colour title: the three bottoms are the last three of 24" \
    test "$(at 20 7)$(at 22 4)$(at 24 1)" = "└└└"
sleep 1
tmux_ send-keys -t game C-z
wait_for "Stopped" 5 >/dev/null
sleep 3
type_line "fg"
wait_for "HIGHEST SCORER" 5 >/dev/null
check "after fg the title is back" all_shown "RQPA-THE VIDEO GAME" "On $record_date"
wait_for "What is your wrestler's name?" 20 >/dev/null
title_ended=$(now)
title_lasted=$(awk -v a="$title_shown" -v b="$title_ended" 'BEGIN { printf "%.1f", b - a }')
# 7.5 s of play and at least 3 s stopped: 10.5 s, less what a busy machine
# takes to see the title come. Had the stop counted, the title would have
# ended at 7.5 s.
check "3 s stopped do not count: the title stood ${title_lasted} s, 7.5 s of play and the stop" \
    at_least "$title_lasted" 9.5

check "creation: the introduction row for row" test \
    "$(row 2)|$(row 6)|$(row 8)" = "    This game is based on the Rattle's Quarry Wrestling Federation, a fantasy|through, then you will become Heavyweight Champion!|What is your wrestler's name?"
type_line "Tester"
wait_for "How many points for Hit Points?" 5 >/dev/null
type_line "20"
wait_for "Is this correct?" 5 >/dev/null
check "creation: the summary" all_shown "You have 30 pts. to put between Hit Points and Dexterity." \
    "Wrestler  : Tester" "Hit Points: 20" "Dexterity : 10"
type_line "y"
wait_for "Tester" 10 >/dev/null
wait_for "MAIN EVENT:" 5 >/dev/null
check "16-colour announcement: both names and vs." all_shown "MAIN EVENT:" "Tusk Varga" "vs." "Tester"
wait_for "awaits you on the opposite side of the ring." 10 >/dev/null
check "the bout opens" all_shown "Tusk Varga awaits you on the opposite side of the ring."
check "the bout runs to its end" fight
if screen | grep -q "WINNER: Tester!!!"; then
    wait_for "Press any key when you are ready for your next challenge!" 10 >/dev/null
    check "16-colour victory: the winner and the prompt" all_shown "WINNER: Tester!!!" \
        "Press any key when you are ready for your next challenge!"
    tmux_ send-keys -t game Space
    wait_for "Vic Tempest" 10 >/dev/null
    wait_for "Tester" 5 >/dev/null # the last row starts flashing 1.8 s in
    check "the next announcement" all_shown "Vic Tempest" "vs." "Tester"
    tmux_ send-keys -t game C-c
else
    check "16-colour defeat: the winner" all_shown "WINNER: Tusk Varga!!!"
fi
wait_for_prompt 20
type_line 'stty -a > after.txt; echo SETTINGS-""SAVED'
wait_for "SETTINGS-SAVED" 10 >/dev/null
check "the terminal is as it was" cmp -s "$work/play/before.txt" "$work/play/after.txt"

# --- 2. The 4-colour road ----------------------------------------------------
starter_record
open_shell "$work/play" 80 24
type_line "$game"
wait_for "Do you have a VGA monitor?" 10 >/dev/null
type_line "n"
wait_for "$(wide "HIGHEST SCORER")" 10
check "4-colour title: every word on show" all_shown \
    "$(wide "The Rattle's Quarry Wrestling Federation")" "$(wide "Proudly Presents...")" \
    "$(wide "RQPA-THE VIDEO GAME")" "$(wide "HIGHEST SCORER")"
check "4-colour title: all twelve outline corners" test "$(corners)" -eq 12
wait_for "What is your wrestler's name?" 15 >/dev/null
check "creation after the 4-colour title has 80 columns" test \
    "$(row 3)" = "wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!"
type_line "Tester"
wait_for "How many points for Hit Points?" 5 >/dev/null
type_line "20"
wait_for "Is this correct?" 5 >/dev/null
type_line "y"
wait_for "$(wide "MAIN EVENT:")" 10 >/dev/null
check "4-colour announcement: both names and vs." all_shown \
    "$(wide "MAIN EVENT:")" "$(wide "Tusk Varga")" "$(wide "vs.")" "$(wide "Tester")"
wait_for "awaits you on the opposite side of the ring." 10 >/dev/null
check "the bout runs to its end" fight
if screen | grep -qF "$(wide "WINNER: Tester!!!")"; then
    wait_for "$(wide "your next challenge!")" 10 >/dev/null
    check "4-colour victory: the winner and the prompt" all_shown "$(wide "WINNER: Tester!!!")" \
        "$(wide "Press any key when you are ready for")" "$(wide "your next challenge!")"
    tmux_ send-keys -t game C-c
else
    check "4-colour defeat: the winner" all_shown "$(wide "WINNER: Tusk Varga!!!")"
fi
wait_for_prompt 20

# --- 3. A fatal report at 80 x 24 ---------------------------------------------
open_shell "$work/empty" 80 24
type_line "$game"
wait_for "Do you have a VGA monitor?" 10 >/dev/null
type_line "y"
wait_for "Hit any key to return to system" 10
check "the fatal report and its prompt over the title" all_shown "RQPA-THE VIDEO GAME" "File not found" \
    "Hit any key to return to system"
tmux_ send-keys -t game Space
wait_for_prompt 10
check "the report stays readable above the prompt" all_shown "File not found in module RQPA"

# --- 4. The terminal's own conventions ---------------------------------------
starter_record
open_shell "$work/play" 80 24
clear_screen
type_line "TERM=dumb $game"
wait_for "Do you have a VGA monitor?" 10 >/dev/null
type_line "y"
wait_for "What is your wrestler's name?" 10
check "TERM=dumb plays as a stream: the title as lines, no full screen" all_shown \
    "${prompt}TERM=dumb $game" "Do you have a VGA monitor? y" "HIGHEST SCORER" "On $record_date"
type_line "Ann"
type_line "30"
wait_for_prompt 10
clear_screen
type_line "LC_ALL=C $game"
wait_for "Do you have a VGA monitor?" 10 >/dev/null
type_line "y"
wait_for "HIGHEST SCORER" 10
check "a non-UTF-8 locale gets ASCII outlines" test "$(at 1 1)$(at 1 2)$(at 2 1)$(at 2 4)$(at 24 1)" = "+-|++"
check "  and nothing but ASCII" test -z "$(screen | LC_ALL=C grep -P '[\x80-\xff]')"
tmux_ send-keys -t game C-c
wait_for_prompt 10

[ "$failures" -eq 0 ]
