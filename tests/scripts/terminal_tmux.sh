#!/usr/bin/env bash
# The game in a real terminal: tmux, 100 x 40, xterm-256color. Keys are sent
# as a player types them and the screen is read back as tmux shows it.
# Checks the inline question below the shell prompt, both title screens with
# their three nested outlines, the creation screen, Ctrl-C, Ctrl-Z with fg,
# a normal end, and that every end leaves `stty -a` as it was; last a whole
# game to its defeat with --mute (nothing heard), whose winner line stays on
# the shell's screen. The game plays into SDL's disk audio driver, whose
# file holds what was heard. Then the title's colours in the other kinds of
# terminal: 24-bit (COLORTERM=truecolor, and --colors=24), the 16 codes
# again with --colors=16, TERM=screen, and GNU screen inside tmux, which
# has no back-colour erase: every cell black, none left in the terminal's
# own background.
set -uo pipefail
. "$(dirname "$0")/lib/tmux_game.sh"
source "$source/tests/scripts/lib/heard.bash"
cp "$source/data/highscor.rqp" "$work/"
record_name=$(sed -n 1p "$work/highscor.rqp" | tr -d '\r')
record_opponent=$(sed -n 2p "$work/highscor.rqp" | tr -d '\r')
record_date=$(sed -n 3p "$work/highscor.rqp" | tr -d '\r')

open_shell "$work" 100 40 SDL_AUDIODRIVER=disk "SDL_DISKAUDIOFILE='$work/heard.raw'"

coloured() { tmux_ capture-pane -p -e -t game; }
# The picture stands centred: its first cell at terminal row top+1, column
# left+1 (set for each screen below).
top=0
left=0
place() { top=$1; left=$2; }
# Terminal row $1 without its trailing blanks (tmux leaves some off, not all).
trow() { screen | sed -n "${1}p" | sed 's/ *$//'; }
# Row $1 of the picture.
row() { local line; line=$(trow $(($1 + top))); printf '%s' "${line:$left}"; }
# The text of picture row $1 from column $2, $3 characters long.
cells() { local line; line=$(row "$1"); printf '%s' "${line:$(($2 - 1)):$3}"; }
# The status of the command before, printed at the prompt.
last_status() {
    type_line 'echo "STATUS=$?"'
    local tries=50
    while ((tries-- > 0)); do
        local found
        found=$(screen | grep -E '^STATUS=[0-9]+$' | tail -n 1)
        [ -n "$found" ] && { echo "${found#STATUS=}"; return; }
        sleep 0.1
    done
    echo "none"
}
# Runs a shell command at the prompt and waits for the prompt to return.
shell() {
    clear_screen
    type_line "$1; echo SHELL-\"\"DONE"
    wait_for "SHELL-DONE" 10 >/dev/null
}
# Row $1 shows text $3 in the colour of SGR $2: the last colour set before it
# (tmux carries colours on from the rows above).
in_colour() {
    local line before prefix r=$(($1 + top))
    line=$(coloured | sed -n "${r}p")
    before=""
    ((r > 1)) && before=$(coloured | sed -n "1,$((r - 1))p")
    [[ "$line" == *"$3"* ]] || return 1
    prefix=$before${line%%"$3"*}
    [ "$(printf '%s' "$prefix" | grep -oE $'\e\\[(3|9)[0-7]m' | tail -n 1)" = $'\e['"$2m" ]
}
same_settings() { cmp -s "$work/$1" "$work/$2"; }

corner() { [ "$(cells "$1" "$2" 1)" = "$3" ]; }

# --- 1. The 16-colour road, ended by Ctrl-C --------------------------------
shell "stty -a > before.txt"
clear_screen
type_line "$game"
wait_for "Do you have a VGA monitor?" 10
check "the question stands inline right below the prompt" \
    test "$(trow 1)" = "$prompt$game" -a "$(trow 2)" = "Do you have a VGA monitor?"
type_line "Y"
asked_again() { test "$(trow 2)" = "Do you have a VGA monitor? Y" -a "$(trow 3)" = "Do you have a VGA monitor?"; }
check "a wrong answer asks again on the next row" within 5 asked_again
type_line "y"
# The title's last line: the whole title is drawn.
wait_for "On $record_date" 10
place 5 10 # 80 x 30 in 100 x 40
check "title line at (4, 13)" test "$(cells 4 13 52)" = "The Rattle's Quarry Wrestling Federation Presents..."
check "title name at (7, 27)" test "$(cells 7 27 19)" = "RQPA-THE VIDEO GAME"
check "banner heading at (12, 30)" test "$(cells 12 30 14)" = "HIGHEST SCORER"
check "recorded wrestler at (14, 20)" test "$(cells 14 20 $((${#record_name} + 7)))" = "$record_name got to"
check "recorded opponent at (14, 50)" test "$(cells 14 50 ${#record_opponent})" = "$record_opponent"
check "recorded date at (16, 30)" test "$(cells 16 30 $((${#record_date} + 3)))" = "On $record_date"
check "outer outline's corners: (1,1) ┌" corner 1 1 "┌"
check "  (1,76) ┐" corner 1 76 "┐"
check "  (29,1) └" corner 29 1 "└"
check "  (29,76) ┘" corner 29 76 "┘"
check "middle outline's corners: (2,4) ┌" corner 2 4 "┌"
check "  (2,72) ┐" corner 2 72 "┐"
check "  (27,4) └" corner 27 4 "└"
check "  (27,72) ┘" corner 27 72 "┘"
check "inner outline's corners: (3,7) ┌" corner 3 7 "┌"
check "  (3,69) ┐" corner 3 69 "┐"
check "  (25,7) └" corner 25 7 "└"
check "  (25,69) ┘" corner 25 69 "┘"
check "outlines run between the corners" \
    test "$(cells 1 2 74)" = "$(printf '─%.0s' {1..74})" -a "$(cells 15 1 1)$(cells 15 4 1)$(cells 15 7 1)" = "│││"
check "outlines nest: three sides on the left of row 10" test "$(cells 10 1 7)" = "│  │  │"
check "the outer outline is light red" in_colour 1 91 "┌─"
check "the middle outline is bright white" in_colour 2 97 "┌─"
check "the inner outline is light blue" in_colour 3 94 "┌─"
check "the title line is yellow" in_colour 4 93 "The Rattle"
check "the game name is light magenta" in_colour 7 95 "RQPA-THE"

# The title tune plays 7.5 s, then creation.
wait_for "What is your wrestler's name?" 15
place 7 10 # 80 x 25 in 100 x 40
tune_heard() { test "$(sounds_in "$work/heard.raw")" = 25; }
check "the title tune's 25 notes were heard" within 5 tune_heard
check "creation row 2" test "$(row 2)" = "    This game is based on the Rattle's Quarry Wrestling Federation, a fantasy"
check "creation row 3" test "$(row 3)" = "wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!"
check "creation row 4" test "$(row 4)" = 'You will fight RQPA greats such as: The Glorious Paladin, Cole "The Adder"'
check "creation row 5" test "$(row 5)" = 'Vantrel, Hal "The Forge" Brackman, and others. You have 7 wrestlers to go'
check "creation row 6" test "$(row 6)" = "through, then you will become Heavyweight Champion!"
check "creation row 7 is blank" test -z "$(row 7)"
check "the name prompt on row 8" test "$(row 8)" = "What is your wrestler's name?"
check "the introduction is light cyan" in_colour 3 96 "wrestling"
check "the prompt is light magenta" in_colour 8 95 "What is"
check "the cursor waits after the prompt" test "$(tmux_ display -p -t game '#{cursor_y},#{cursor_x},#{cursor_flag}')" = "14,40,1"
tmux_ send-keys -t game -l "Ab"
tmux_ send-keys -t game BSpace
tmux_ send-keys -t game -l "é"
typed_shown() { test "$(row 8)" = "What is your wrestler's name? Aé"; }
check "typing echoes, Backspace takes back, é is typed" within 5 typed_shown

tmux_ send-keys -t game C-c
wait_for_prompt 5
check "after Ctrl-C the shell's screen is back" test "$(trow 3)" = "Do you have a VGA monitor? y"
check "Ctrl-C ends with status 130" test "$(last_status)" = 130
shell "stty -a > after.txt"
check "after Ctrl-C stty -a reads as before" same_settings before.txt after.txt

# --- 2. The 4-colour road, Ctrl-Z and fg, a normal end ----------------------
shell "stty -a > before.txt"
clear_screen
type_line "$game"
wait_for "Do you have a VGA monitor?" 10 >/dev/null
type_line "n"
wait_for "$(printf 'On %s' "$record_date" | sed 's/./& /g; s/ $//')" 10
place 7 10
check "4-colour title row 5 spans the width" \
    test "$(row 5)" = "$(printf '%s' "The Rattle's Quarry Wrestling Federation" | sed 's/./& /g; s/ $//')"
check "4-colour heading at (12, 13): terminal column 25" test "$(cells 12 25 27)" = "H I G H E S T   S C O R E R"
check "4-colour outer corners" corner 1 1 "┌"
check "  (1,39): x = 311 in the right half, column 78 ┐" corner 1 78 "┐"
check "  (24,1) └" corner 24 1 "└"
check "  (24,39): column 78 ┘" corner 24 78 "┘"
check "4-colour middle corners (2,2) and (23,38): x = 300 in the right half" test "$(cells 2 3 1)$(cells 23 76 1)" = "┌┘"
check "4-colour inner corners (3,3) and (22,37): x = 20 in the right half" test "$(cells 3 6 1)$(cells 22 73 1)" = "┌┘"
wait_for "What is your wrestler's name?" 15 >/dev/null
tmux_ send-keys -t game C-z
wait_for "Stopped" 5
type_line 'stty -a > during.txt; echo SETTINGS-""SAVED'
wait_for "SETTINGS-SAVED" 10 >/dev/null
check "while stopped stty -a reads as before" same_settings before.txt during.txt
type_line "fg"
wait_for "What is your wrestler's name?" 5
check "after fg the creation screen is redrawn" test "$(row 3)" = "wrestling leauge in Tarnby, Westmoria. This time, you create your own wrestler!"
type_line "Ann"
wait_for "How many points for Hit Points?" 5 >/dev/null
type_line "30"
wait_for_prompt 5
check "the last words stay readable above the prompt" \
    test "$(screen | grep -v '^$' | tail -n 2 | head -n 1)" = "Come back when you want to be realistic."
check "a normal end has status 0" test "$(last_status)" = 0
shell "stty -a > after.txt"
check "after the end stty -a reads as before" same_settings before.txt after.txt
check "the record is untouched" cmp -s "$source/data/highscor.rqp" "$work/highscor.rqp"

# --- 3. A defeat, muted: the winner's words stay on the shell's screen ------
cp "$source/data/highscor.rqp" "$work/"
rm -f "$work/heard.raw"
clear_screen
type_line "$game --mute"
check "the run reaches a defeat" play_to_defeat Ann
wait_for_prompt 15
final=$(screen | grep -v '^$' | tail -n 3 | head -n 1)
note=$(screen | grep -v '^$' | tail -n 2 | head -n 1)
winner=$(sed -n 2p "$work/highscor.rqp" | tr -d '\r')
check "the defeat leaves the game's line exactly: who won" test "$final" = "WINNER: $winner!!!"
check "  and under it, on a line of its own, that the record holds the run" \
    test "$note" = "The score record now holds your run."
check "the record holds the run" test "$(sed -n 1p "$work/highscor.rqp" | tr -d '\r')" = "Ann"
check "a defeat has status 0" test "$(last_status)" = 0
check "with --mute the title tune was not heard" test ! -s "$work/heard.raw"
[ "$final" = "WINNER: $winner!!!" ] || screen | sed 's/^/  | /'

# --- 4. The title's colours in each kind of terminal ------------------------
# Row $1 shows text $3 in the 24-bit colour R;G;B $2, the last one set before it.
in_rgb() {
    local line before prefix r=$(($1 + top))
    line=$(coloured | sed -n "${r}p")
    before=""
    ((r > 1)) && before=$(coloured | sed -n "1,$((r - 1))p")
    [[ "$line" == *"$3"* ]] || return 1
    prefix=$before${line%%"$3"*}
    [ "$(printf '%s' "$prefix" | grep -oE $'\e\\[38;2;[0-9;]+m' | tail -n 1)" = $'\e[38;2;'"$2m" ]
}
# Every cell of the screen on the background SGR $1: tmux names a background
# only where it changes, and none for cells a clear left (their rows show
# empty), so the one named is $1 and no other (49 is the terminal's own).
all_on() {
    [ "$(coloured | grep -oE $'\e\\[(49|4[0-7]|10[0-7]|48;[0-9;]*)m' | sort -u)" = $'\e['"$1m" ]
}
# The title's five colours, in the 16 codes or in 24 bits.
title_in_codes() {
    check "$1: the outer outline is light red" in_colour 1 91 "┌─"
    check "$1: the middle outline is bright white" in_colour 2 97 "┌─"
    check "$1: the inner outline is light blue" in_colour 3 94 "┌─"
    check "$1: the title line is yellow" in_colour 4 93 "The Rattle"
    check "$1: the game name is light magenta" in_colour 7 95 "RQPA-THE"
    check "$1: every cell black" all_on 40
}
title_in_rgb() {
    check "$1: the outer outline is #ff5555" in_rgb 1 "255;85;85" "┌─"
    check "$1: the middle outline is #ffffff" in_rgb 2 "255;255;255" "┌─"
    check "$1: the inner outline is #5555ff" in_rgb 3 "85;85;255" "┌─"
    check "$1: the title line is #ffff55" in_rgb 4 "255;255;85" "The Rattle"
    check "$1: the game name is #ff55ff" in_rgb 7 "255;85;255" "RQPA-THE"
    check "$1: every cell #000000" all_on "48;2;0;0;0"
}
# Plays up to the 16-colour title with the command line typed in a shell of
# these variables, and checks its colours by $1 (title_in_codes or
# title_in_rgb).
title_with() { # CHECKS WHAT COMMAND VAR=value...
    local checks=$1 what=$2 command=$3
    shift 3
    open_shell "$work" 100 40 "$@"
    type_line "$command"
    wait_for "Do you have a VGA monitor?" 10 >/dev/null
    type_line "y"
    # The title's last line, which names the date of the record's run.
    wait_for "HIGHEST SCORER" 10 && within 10 eval 'screen | grep -qE "On [0-9]+-[0-9]+-[0-9]+"'
    place 5 10
    "$checks" "$what"
    tmux_ send-keys -t game C-c
    wait_for_prompt 5
}
title_with title_in_rgb "COLORTERM=truecolor" "$game --mute" COLORTERM=truecolor
title_with title_in_rgb "--colors=24" "$game --mute --colors=24"
title_with title_in_codes "COLORTERM=truecolor with --colors=16" "$game --mute --colors=16" COLORTERM=truecolor
title_with title_in_codes "TERM=screen" "$game --mute" TERM=screen
title_with title_in_rgb "TERM=screen with --colors=24" "$game --mute --colors=24" TERM=screen
if command -v screen >/dev/null; then
    # GNU screen as it comes, in tmux: its TERM is screen, it has no bce, and
    # the COLORTERM of the terminal around it does not count.
    printf 'startup_message off\n' >"$work/screenrc"
    mkdir -m 700 "$work/screens"
    title_with title_in_codes "in GNU screen" "screen -c '$work/screenrc' $game --mute" COLORTERM=truecolor \
        "SCREENDIR='$work/screens'"
else
    echo "  (GNU screen is missing: its check is left out)"
fi

[ "$failures" -eq 0 ]
