#!/usr/bin/env bash
# Every signal whose default action ends a process, sent to the game in a
# real terminal: at the move prompt of a bout and on the title's graphics
# screen. The shell is `dash -i`, which does not mend the terminal itself,
# so what the game leaves is what the player gets: after each signal the
# alternate screen is off, the cursor is shown and `stty -a` reads as
# before, and the game has died of the signal it was sent (a small parent
# tells a death by a signal from an exit with its number). SIGXFSZ, which
# the game ignores, leaves it playing. Each signal gets a tmux window of its
# own and all of them play at once. The same at the error report's "Hit any
# key" wait. Then Ctrl-\ at every kind of wait ends the game as SIGQUIT
# would, with the terminal as it was and no core file.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
game="$build/rqpa"
command -v tmux >/dev/null || { echo "tmux is missing"; exit 77; }
command -v dash >/dev/null || { echo "dash is missing"; exit 77; }
command -v python3 >/dev/null || { echo "python3 is missing"; exit 77; }
[ -x "$game" ] || { echo "FAILED: no game at $game"; exit 1; }

export LC_ALL=C.UTF-8
work=$(mktemp -d)
# A tmux server for each part of the test.
socket=""
tmux_() { tmux -L "$socket" -f /dev/null "$@"; }
cleanup() {
    local part
    for part in move title paste; do
        tmux -L "rqpa-signals-test-$$-$part" kill-server 2>/dev/null
    done
    rm -rf "$work"
}
trap cleanup EXIT

# signal(7): every signal whose default action is to end the process, the
# real-time ones included. SIGKILL cannot be caught; SIGXFSZ is ignored.
signals=()
for name in HUP INT QUIT ILL TRAP ABRT BUS FPE USR1 SEGV USR2 PIPE ALRM TERM STKFLT XCPU VTALRM PROF IO PWR SYS; do
    signals+=("$(kill -l "$name")")
done
for ((n = $(kill -l RTMIN); n <= $(kill -l RTMAX); n++)); do
    signals+=("$n")
done
ignored=$(kill -l XFSZ)

# The shells find the game and the parent below by their names, on their
# PATH, so that the lines typed are as long wherever the build folder is.
mkdir "$work/bin"
ln -s "$game" "$work/bin/rqpa"
export PATH="$work/bin:$PATH"
# Runs the game and says how it ended: by a signal (and whether it left a
# core file), or with a status. With CORE=1 the game may leave a core file
# as large as the system allows.
cat >"$work/bin/ended" <<'EOF2'
#!/usr/bin/env python3
import os, resource, subprocess, sys
def allow_core():
    if os.environ.get("CORE") == "1":
        hard = resource.getrlimit(resource.RLIMIT_CORE)[1]
        resource.setrlimit(resource.RLIMIT_CORE, (hard, hard))
        if hard == 0:
            print("NO-CORE-FILE-CAN-BE-MADE")
game = subprocess.Popen(sys.argv[1:], preexec_fn=allow_core)
_, status = os.waitpid(game.pid, 0)
if os.WIFSIGNALED(status):
    print("ENDED-BY-SIGNAL-%d%s" % (os.WTERMSIG(status), "-CORE-DUMPED" if os.WCOREDUMP(status) else ""))
else:
    print("ENDED-BY-STATUS-%d" % os.WEXITSTATUS(status))
EOF2
chmod +x "$work/bin/ended"

prompt='DASH-PROMPT$ '

screen() { tmux_ capture-pane -p -t "game:$1"; }
pane() { tmux_ display -p -t "game:$1" "$2"; }
shows() { screen "$1" | grep -qF -- "$2"; }
# The last row with something on it, without the blanks that centre it.
last_line() { screen "$1" | grep -v '^$' | tail -n 1 | sed 's/^ *//'; }
type_line() { tmux_ send-keys -t "game:$1" -l -- "$2"; tmux_ send-keys -t "game:$1" Enter; }
windows=()
for signal in "${signals[@]}" "$ignored"; do
    windows+=("s$signal")
done
signal_of() { echo "${1#s}"; }
# A window as a failure names it: by its signal, or as it is called.
window_name() { if [[ $1 =~ ^s[0-9]+$ ]]; then echo "SIG$(kill -l "$(signal_of "$1")")"; else echo "$1"; fi; }

# Waits up to $2 seconds until test $1 passes for every window (all play at
# once); each window that never passes is a failure named by $3.
wait_all() {
    local test=$1 deadline=$((SECONDS + $2)) what=$3
    local pending=("${windows[@]}")
    while ((${#pending[@]} > 0 && SECONDS < deadline)); do
        local still=()
        for w in "${pending[@]}"; do
            "$test" "$w" || still+=("$w")
        done
        pending=("${still[@]}")
        ((${#pending[@]} > 0)) && sleep 0.2
    done
    for w in "${pending[@]}"; do
        fail "$what ($(window_name "$w"))"
        screen "$w" | grep -v '^$' | tail -n 3 | sed 's/^/  | /'
    done
}
at_prompt() { [ "$(last_line "$1")" = "${prompt% }" ]; }
asks_display() { shows "$1" "Do you have a VGA monitor?"; }
asks_name() { shows "$1" "What is your wrestler's name?"; }
shows_title() { shows "$1" "HIGHEST SCORER"; }
# Through the announcement and the opponent's turns to the player's move.
at_move_prompt() {
    local last
    last=$(last_line "$1")
    [ "$last" = "Which move?" ] && return 0
    [ "$last" = "Press any key to continue..." ] && tmux_ send-keys -t "game:$1" Space
    return 1
}
# The game's process in window $1, the one on its terminal.
game_pid() { pgrep -t "$(pane "$1" '#{pane_tty}' | sed 's|^/dev/||')" -x rqpa | head -n 1; }

# Opens a window per signal, each in a folder of its own with the starter
# record (none for the windows that the pattern $2 names), and starts the
# game in it below the shell's prompt; $3 goes before the game on the line,
# which by default keeps the faults from leaving core files.
start_games() {
    [ -n "$socket" ] && tmux_ kill-server 2>/dev/null
    socket="rqpa-signals-test-$$-$1"
    local first=1
    for w in "${windows[@]}"; do
        local dir
        dir="$work/$1-$(signal_of "$w")"
        mkdir -p "$dir"
        # shellcheck disable=SC2053 # $2 is a pattern
        [[ $w == ${2-} ]] || cp "$source/data/highscor.rqp" "$dir/"
        local shell="cd '$dir' && env -i PATH='$PATH' HOME='$dir' LC_ALL=C.UTF-8 TERM=xterm-256color PS1='$prompt' dash -i"
        if ((first)); then
            tmux_ new-session -d -s game -x 100 -y 40 -n "$w" "$shell"
            tmux_ set-option -t game status off >/dev/null
            first=0
        else
            tmux_ new-window -d -t game -n "$w" "$shell"
        fi
    done
    wait_all at_prompt 20 "no shell prompt"
    for w in "${windows[@]}"; do
        # No core files from the faults' signals; the settings to come back to.
        type_line "$w" "stty -a > before.txt; ${3-ulimit -c 0; }ended rqpa"
    done
    wait_all asks_display 30 "the game did not start"
}

settings_saved() { shows "$1" "SETTINGS-SAVED"; }

# Game $1 still runs, on the alternate screen of window $2.
plays_on() { [ -n "$1" ] && kill -0 "$1" 2>/dev/null && [ "$(pane "$2" '#{alternate_on}')" = 1 ]; }

# Sends each window's signal to its game and checks what the player is left
# with.
send_signals() {
    local where=$1
    local kept
    kept=$(game_pid "s$ignored")
    for w in "${windows[@]}"; do
        local pid
        pid=$(game_pid "$w")
        [ -n "$pid" ] || { fail "$where: no game running in $w"; continue; }
        kill -"$(signal_of "$w")" "$pid"
    done
    sleep 1
    check "$where: SIGXFSZ is ignored, the game plays on" plays_on "$kept" "s$ignored"
    [ -n "$kept" ] && kill -TERM "$kept"
    given_back "$where" died_of_its_signal
}

# What window $1's game died of: its signal; SIGXFSZ's was ended by SIGTERM.
died_of_its_signal() {
    if [ "$1" = "s$ignored" ]; then kill -l TERM; else signal_of "$1"; fi
}

# Once every game of the windows has ended, what each player is left with:
# the alternate screen off, the cursor shown, `stty -a` as before the game,
# and the game dead of the signal that `$2 WINDOW` names, with no core file.
given_back() {
    local where=$1 died_of=$2
    wait_all at_prompt 20 "$where: the shell's prompt did not come back"
    for w in "${windows[@]}"; do
        at_prompt "$w" && type_line "$w" 'stty -a > after.txt; echo SETTINGS-""SAVED'
    done
    wait_all settings_saved 20 "$where: the shell did not save the settings"
    local restored=0
    for w in "${windows[@]}"; do
        local died bad=""
        died=$("$died_of" "$w")
        [ "$(pane "$w" '#{alternate_on}')" = 0 ] || bad+=" the alternate screen is still on;"
        [ "$(pane "$w" '#{cursor_flag}')" = 1 ] || bad+=" the cursor is hidden;"
        cmp -s "$work/$where-$(signal_of "$w")/before.txt" "$work/$where-$(signal_of "$w")/after.txt" ||
            bad+=" stty -a differs;"
        screen "$w" | grep -qx "ENDED-BY-SIGNAL-$died" ||
            bad+=" it did not die of SIG$(kill -l "$died") without a core file;"
        if [ -n "$bad" ]; then
            fail "$where: $(window_name "$w"):$bad"
        else
            restored=$((restored + 1))
        fi
    done
    pass "$where: $restored of ${#windows[@]} games gave the terminal back"
}

# --- 1. At the move prompt of a bout --------------------------------------
start_games move
for w in "${windows[@]}"; do
    type_line "$w" n
done
# The title tune plays 7.5 s.
wait_all asks_name 40 "no creation screen"
# 24 hit points leave a dexterity of 6, which the opponent's moves all but
# never land against: the bout cannot end before the player's first move,
# however the pauses on the way are passed.
for w in "${windows[@]}"; do
    type_line "$w" Ann
    type_line "$w" 24
    type_line "$w" y
done
wait_all at_move_prompt 40 "no move prompt"
send_signals move

# --- 2. On the title's graphics screen ------------------------------------
start_games title
for w in "${windows[@]}"; do
    type_line "$w" y
done
wait_all shows_title 30 "no title screen"
send_signals title

# --- 3. At the error report's wait for a key -------------------------------
# A folder without a record: the title reports "File not found" and waits
# for a key, where a signal ends the game as it ends it everywhere.
start_games report '*'
for w in "${windows[@]}"; do
    type_line "$w" y
done
reports() { shows "$1" "Hit any key to return to system"; }
wait_all reports 30 "no error report"
send_signals report

# --- 4. Ctrl-C behind a paste of 1 MB at the name prompt -------------------
# The game takes the paste in bulk and sees Ctrl-C as it comes. The time it
# takes is the benchmark's (bench/terminal_paste_bench.cpp); this allows ten
# times the second it should take, where a key a frame took 15 s.
windows=(paste)
socket="rqpa-signals-test-$$-paste"
dir="$work/paste"
mkdir -p "$dir"
cp "$source/data/highscor.rqp" "$dir/"
head -c 1048576 /dev/zero | tr '\0' a >"$work/paste.txt"
tmux_ new-session -d -s game -x 100 -y 40 -n paste \
    "cd '$dir' && env -i PATH='$PATH' HOME='$dir' LC_ALL=C.UTF-8 TERM=xterm-256color PS1='$prompt' dash -i"
tmux_ set-option -t game status off >/dev/null
wait_all at_prompt 20 "paste: no shell prompt"
type_line paste "stty -a > before.txt; ended rqpa"
wait_all asks_display 30 "paste: the game did not start"
type_line paste y
wait_all asks_name 40 "paste: no creation screen"
tmux_ load-buffer "$work/paste.txt"
started=$(date +%s%N)
tmux_ paste-buffer -t game:paste
tmux_ send-keys -t game:paste C-c
wait_all at_prompt 10 "paste: Ctrl-C behind the paste did not end the game"
pass "paste: Ctrl-C behind 1 MB ended the game after $((($(date +%s%N) - started) / 1000000)) ms"
type_line paste 'stty -a > after.txt; echo SETTINGS-""SAVED'
wait_all settings_saved 20 "paste: the shell did not save the settings"
check "paste: the game ended as Ctrl-C ends it (by SIGINT)" shows paste "ENDED-BY-SIGNAL-$(kill -l INT)"
check "paste: stty -a reads as before" cmp -s "$dir/before.txt" "$dir/after.txt"
check "paste: the alternate screen is off" test "$(pane paste '#{alternate_on}')" = 0

# --- 5. Ctrl-\ at every kind of wait ------------------------------------------
# The terminal's quit key ends the game as SIGQUIT would (a shell reads 131),
# with the terminal as it was, and leaves no core file however large one may
# be: the game has ended in order, there is nothing to look into.
windows=(q-display q-name q-move q-title q-report)
start_games quit q-report "CORE=1 "
windows=(q-display)
wait_all asks_display 1 "quit: no display question"
for w in q-name q-move; do
    type_line "$w" n
done
type_line q-title y
type_line q-report y
windows=(q-report)
wait_all reports 30 "quit: no error report"
windows=(q-title)
wait_all shows_title 30 "quit: no title screen"
windows=(q-name q-move)
wait_all asks_name 40 "quit: no creation screen"
type_line q-move Ann
type_line q-move 24
type_line q-move y
windows=(q-move)
wait_all at_move_prompt 40 "quit: no move prompt"
windows=(q-display q-name q-move q-title q-report)
for w in "${windows[@]}"; do
    tmux_ send-keys -t "game:$w" "C-\\"
done
died_of_quit() { kill -l QUIT; }
given_back quit died_of_quit
for w in "${windows[@]}"; do
    check "quit: $w left no core file" test -z "$(find "$work/quit-$w" -name 'core*')"
done
if shows q-display NO-CORE-FILE-CAN-BE-MADE; then
    echo "skipped: this system's limits allow no core file, so none could be told apart"
fi

[ "$failures" -eq 0 ]
