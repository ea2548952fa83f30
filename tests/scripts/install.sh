#!/usr/bin/env bash
# make install as a packager and as a player find it.
# Staged into a DESTDIR with PREFIX=/usr: every file in its place, the game
# plays a whole scripted game, man -l renders the manual page without a
# warning and names the prefix's folders, the desktop entry is valid and
# leads to the installed launcher; make uninstall leaves nothing.
# For one player alone, PREFIX=$HOME/.local in a scratch home: the first
# run from an empty folder plays with the starter record and says once
# where the record lives; a defeat played through the launcher goes into
# the player's record, which installing again and uninstalling leave as it
# is, also where an earlier install kept the package's files in the same
# folder as the record; the launcher is the game's process, so signals and
# statuses pass through it unchanged.
#
#   install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
window=
[ -x "$build/rqpa-window" ] && window=yes

# make of this build, as it is: a make that runs this test hands its own
# job server to nobody. Its output goes to $work/make.log.
make_() { # target, variables...
    env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source" "$1" BUILD="$build" "${@:2}" >"$work/make.log" 2>&1
    local status=$?
    [ "$status" = 0 ] || sed 's/^/  | /' "$work/make.log"
    return "$status"
}
# The player's environment and nothing else.
as_player() { env -i PATH=/usr/bin:/bin HOME="$home" "$@"; }
# A whole game to its defeat: the answers, then moves 16 and 15 in turn for
# every move and pause.
defeat() { { printf 'y\n%s\n15\ny\n' "$1"; yes "$(printf '16\n15')"; }; }
first_line() { head -n 1 "$1" | tr -d '\r'; }
starter_name=$(first_line "$source/data/highscor.rqp")

# --- staged for a package: DESTDIR, PREFIX=/usr ---
root=$work/root
prefix=/usr
home=$work/staged-home
check "make install DESTDIR=... PREFIX=$prefix succeeds" make_ install DESTDIR="$root" PREFIX="$prefix"
# Under /usr the commands go in /usr/games, as Debian keeps games.
files=(games/rqpa libexec/rqpa/rqpa share/man/man6/rqpa.6.gz share/games/rqpa/highscor.rqp)
if [ -n "$window" ]; then
    files+=(games/rqpa-window libexec/rqpa/rqpa-window share/man/man6/rqpa-window.6.gz
        share/applications/rqpa.desktop share/icons/hicolor/128x128/apps/rqpa.png)
fi
for file in "${files[@]}"; do
    check "installs $prefix/$file" test -e "$root$prefix/$file"
done
for program in rqpa ${window:+rqpa-window}; do
    check "/usr/games/$program is a launcher of the installed $program" \
        grep -qxF "game='$prefix/libexec/rqpa/$program'" "$root/usr/games/$program"
done
check "the starter record is the one of the source" \
    cmp -s "$source/data/highscor.rqp" "$root$prefix/share/games/rqpa/highscor.rqp"

# A whole game from a folder with a copy of the starter record, by the
# installed game itself (the launcher names it where it will be).
play=$work/play
mkdir -p "$play" "$home"
cp "$root$prefix/share/games/rqpa/highscor.rqp" "$play/"
(cd "$play" && defeat Ann | as_player "$root$prefix/libexec/rqpa/rqpa" >"$work/game.out" 2>"$work/game.err"
    exit "${PIPESTATUS[1]}")
status=$?
check "the installed game plays a scripted game to its end (status $status)" test "$status" = 0
check "the game wrote nothing on standard error" test ! -s "$work/game.err"
check "the defeat went into the folder's record" test "$(first_line "$play/highscor.rqp")" = Ann

for page in rqpa.6.gz ${window:+rqpa-window.6.gz}; do
    MANWIDTH=80 man --warnings -l "$root$prefix/share/man/man6/$page" >"$work/man.txt" 2>"$work/man.err"
    check "man -l renders $page" test -s "$work/man.txt"
    check "man -l renders $page without warnings" test ! -s "$work/man.err"
    [ -s "$work/man.err" ] && sed 's/^/  | /' "$work/man.err"
done
# shellcheck disable=SC2088 # the manual's words, a tilde and all
for words in "rqpa-window" "EXIT STATUS" "Ctrl-C" "--mute" "--help" "--version" "~/.local/share/rqpa" \
    "cp $prefix/share/games/rqpa/highscor.rqp ~/.local/share/rqpa/highscor.rqp" "$prefix/libexec/rqpa/"; do
    check "the manual page tells of $words" grep -qF -- "$words" "$work/man.txt"
done
check "the manual page names no other prefix" bash -c "! grep -q '/usr/local' '$work/man.txt'"

if [ -n "$window" ]; then
    entry=$root$prefix/share/applications/rqpa.desktop
    if command -v desktop-file-validate >/dev/null; then
        check "the desktop entry is valid" desktop-file-validate "$entry"
    fi
    check "the desktop entry starts the installed launcher" grep -qx "Exec=/usr/games/rqpa-window" "$entry"
    check "the icon is a 128x128 PNG" \
        bash -c "head -c 24 '$root$prefix/share/icons/hicolor/128x128/apps/rqpa.png' | od -An -tx1 | tr -d ' \n' |
                 grep -q '^89504e470d0a1a0a0000000d494844520000008000000080'"
fi

check "make uninstall succeeds" make_ uninstall DESTDIR="$root" PREFIX="$prefix"
left=$(find "$root" -type f -o -type l)
check "make uninstall leaves no file behind" test -z "$left"
[ -n "$left" ] && while IFS= read -r file; do echo "  | $file"; done <<<"$left"

# --- for one player: PREFIX=$HOME/.local ---
home=$work/home
prefix=$home/.local
records=$home/.local/share/rqpa
mkdir -p "$home/empty"
check "make install PREFIX=\$HOME/.local succeeds" make_ install PREFIX="$prefix"
check "the starter record is not where the game plays" test ! -e "$records/highscor.rqp"

# The first run, from an empty folder: the starter record on the title,
# creation, and the note on where the record lives, once. The second says
# nothing more.
(cd "$home/empty" && printf 'y\nAnn\n30\n' | as_player "$prefix/bin/rqpa" >"$work/first.out" 2>"$work/first.err")
check "the first run reaches creation" grep -qF "What is your wrestler's name? Ann" "$work/first.out"
check "the first run shows the starter record on the title" grep -qF "$starter_name" "$work/first.out"
check "the first run says where the record lives, once" \
    test "$(grep -cF "$records/highscor.rqp" "$work/first.err")" = 1
check "the first run says nothing else" test "$(wc -l <"$work/first.err")" = 1
check "the player's record is the starter record" cmp -s "$source/data/highscor.rqp" "$records/highscor.rqp"
check "the empty folder stays empty" test -z "$(ls -A "$home/empty")"
(cd "$home/empty" && printf 'y\nAnn\n30\n' | as_player "$prefix/bin/rqpa" >/dev/null 2>"$work/second.err")
check "the second run says nothing" test ! -s "$work/second.err"

# A defeat through the launcher goes into the player's record.
(cd "$home/empty" && defeat Bea | as_player "$prefix/bin/rqpa" >/dev/null 2>&1; exit "${PIPESTATUS[1]}")
status=$?
check "a defeat through the launcher ends with status 0 (status $status)" test "$status" = 0
check "the defeat went into the player's record" test "$(first_line "$records/highscor.rqp")" = Bea
cp "$records/highscor.rqp" "$work/kept.rqp"

# A folder that holds a record is played in, as the game always did.
mkdir -p "$home/own" && cp "$source/data/highscor.rqp" "$home/own/highscor.rqp"
(cd "$home/own" && defeat Cid | as_player "$prefix/bin/rqpa" >/dev/null 2>&1)
check "a defeat in a folder with a record goes into that record" test "$(first_line "$home/own/highscor.rqp")" = Cid
check "and leaves the player's own record alone" cmp -s "$work/kept.rqp" "$records/highscor.rqp"

# The launcher is the game's process: what ends the game ends it, with the
# game's status.
mkfifo "$work/keys"
(cd "$home/empty" && as_player "$prefix/bin/rqpa" <"$work/keys" >"$work/signal.out" 2>&1) &
started=$!
exec 3>"$work/keys"
for _ in $(seq 100); do
    pid=$(pgrep -f -n "^$prefix/libexec/rqpa/rqpa\$")
    [ -n "$pid" ] && grep -qF "VGA monitor" "$work/signal.out" && break
    sleep 0.1
done
check "the game runs" test -n "$pid"
# The game is the process started, or its child where the shell kept a
# process of its own for the subshell: no launcher between them.
parent=$(ps -o ppid= -p "$pid" | tr -d ' ')
check "no launcher waits beside the game" test "$pid" = "$started" -o "$parent" = "$started"
kill -TERM "$pid"
exec 3>&-
wait %1
status=$?
check "SIGTERM ends the game through the launcher with status 143 (status $status)" test "$status" = 143
as_player "$prefix/bin/rqpa" --wrong >/dev/null 2>&1
check "a wrong argument gives the game's status 2" test "$?" = 2

if [ -n "$window" ]; then
    # The window's launcher alike, with a data folder of the player's
    # choosing: the record is made there, then the window finds no display.
    (cd "$home/empty" && as_player XDG_DATA_HOME="$home/data" "$prefix/bin/rqpa-window" >/dev/null 2>"$work/window.err")
    status=$?
    check "the window's launcher runs the window, which finds no display (status $status)" test "$status" = 1
    check "the window's launcher made the record in XDG_DATA_HOME" \
        cmp -s "$source/data/highscor.rqp" "$home/data/rqpa/highscor.rqp"
    check "and said where, before the window's own line" \
        bash -c "grep -qF '$home/data/rqpa/highscor.rqp' '$work/window.err' && [ \$(wc -l <'$work/window.err') = 2 ]"
fi

# Installing again, with an earlier layout's files beside the record in one
# folder (the package's starter record and its window launcher were kept
# there): the record stays as it is, the old launcher goes.
printf '#!/bin/sh\n' >"$records/start-window"
check "make install again succeeds" make_ install PREFIX="$prefix"
check "installing again leaves the player's record as it was" cmp -s "$work/kept.rqp" "$records/highscor.rqp"
check "installing again takes away the earlier launcher" test ! -e "$records/start-window"
check "make uninstall succeeds" make_ uninstall PREFIX="$prefix"
check "uninstalling leaves the player's record as it was" cmp -s "$work/kept.rqp" "$records/highscor.rqp"
left=$(cd "$prefix" && find . -type f -o -type l | sort | tr '\n' ' ')
check "uninstalling leaves only the player's record ($left)" test "$left" = "./share/rqpa/highscor.rqp "

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
