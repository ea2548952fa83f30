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
# folder as the record; every option of either program's help plays, from
# an empty folder, with the player's record, while --help, --version and
# wrong arguments are the game's alone; the package's own folder is never
# played in, and a record that links to nothing is reported, not replaced;
# the launcher is the game's process, so signals and statuses pass through
# it unchanged.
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

# Every option of either program's help goes through the choice of folder
# (the launcher knows none of them): from an empty folder the game plays
# with the player's own record. An option that takes a value is given a
# sample of the kind its help names; a file is named as a player names one,
# from the folder the player is in, and is found or made there.
options_of() { # program: "--option" or "--option VALUE-KIND" or "--option=ALTERNATIVES", one a line
    "$prefix/bin/$1" --help | sed -nE 's/^  (--[a-z0-9-]+)(=[^ ]+| [A-Z][A-Za-z]*)?( .*)?$/\1\2/p' |
        grep -vx -e --help -e --version
}
sample_of() { # kind, option: a value of that kind
    case $2:$1 in
    --replay:*) echo recorded.run ;;
    *:FILE) echo "written$2.file" ;;
    *:N) echo 2 ;;
    *:CxR | *:COLSxROWS) echo 80x25 ;;
    *) return 1 ;;
    esac
}
# The arguments that try $1 (a line of options_of).
arguments_of() {
    case $1 in
    *=*) echo "${1%%|*}" ;;
    *' '*) local value; value=$(sample_of "${1#* }" "${1%% *}") && printf '%s\n' "${1%% *}" "$value" ;;
    *) echo "$1" ;;
    esac
}
if options_of rqpa | grep -qx -- '--record FILE'; then
    # The run for --replay, with the player's own record; its defeat is the
    # record the later checks keep.
    found_by_run=$(first_line "$records/highscor.rqp")
    (cd "$home/empty" && defeat Run | as_player "$prefix/bin/rqpa" --record recorded.run >/dev/null 2>&1)
    cp "$records/highscor.rqp" "$work/kept.rqp"
fi
already=$(ls -A "$home/empty")
tried=0
for program in rqpa ${window:+rqpa-window}; do
    while IFS= read -r option; do
        tried=$((tried + 1))
        mapfile -t arguments < <(arguments_of "$option")
        [ "${#arguments[@]}" -gt 0 ] || { fail "$program $option: no sample value for its kind (give sample_of one)"; continue; }
        own=$work/option-$tried
        mkdir -p "$own"
        (cd "$home/empty" && defeat Opt | as_player HOME="$own" "$prefix/bin/$program" "${arguments[@]}" \
            >"$work/option.out" 2>"$work/option.err"; exit "${PIPESTATUS[1]}")
        status=$?
        what="$program ${arguments[*]} from an empty folder"
        check "$what: the record is made in the player's folder, and said once" \
            bash -c "cmp -s '$source/data/highscor.rqp' '$own/.local/share/rqpa/highscor.rqp' ||
                     [ \"\$(head -n 1 '$own/.local/share/rqpa/highscor.rqp' | tr -d '\r')\" = Opt ]"
        check "$what: it says where the record lives, once" \
            test "$(grep -cF "$own/.local/share/rqpa/highscor.rqp" "$work/option.err")" = 1
        check "$what: no record is missing" bash -c "! grep -qF 'File not found' '$work/option.out' '$work/option.err'"
        made=
        for file in "$home/empty"/* "$home/empty"/.[!.]*; do
            [ -e "$file" ] || [ -L "$file" ] || continue
            file=${file##*/}
            grep -qxF -- "$file" <<<"$already" || [[ " ${arguments[*]:1} " == *" $file "* ]] || made+="$file "
        done
        check "$what: nothing but the files named is made where the player is ($made)" test -z "$made"
        for file in "${arguments[@]:1}"; do
            grep -qxF -- "$file" <<<"$already" || rm -f -- "$home/empty/$file"
        done
        check "$what: nothing but the record is in the player's folder" \
            test "$(ls -A "$own/.local/share/rqpa")" = highscor.rqp
        if [ "$program" = rqpa ]; then
            check "$what: plays to its end (status $status)" test "$status" = 0
            if [ "${arguments[0]}" = --replay ]; then
                check "$what: the title shows the record the run found" grep -qF "$found_by_run" "$work/option.out"
            else
                check "$what: the title shows the player's record" grep -qF "$starter_name" "$work/option.out"
                check "$what: the defeat goes into the player's record" \
                    test "$(first_line "$own/.local/share/rqpa/highscor.rqp")" = Opt
            fi
        else
            check "$what: the window starts, and finds no display (status $status)" \
                bash -c "[ $status = 1 ] && [ \$(wc -l <'$work/option.err') = 2 ]"
        fi
    done < <(options_of "$program")
done
check "the helps offer options to try ($tried)" test "$tried" -ge 2
(cd "$home/empty" && rm -f -- *)

# --help, --version and a wrong argument are the game's to answer: no
# folder is chosen, no record made, nothing said but the game's words.
for arguments in --help --version "--mute --help" --wrong "--mute extra"; do
    own=$work/answered
    rm -rf "$own" && mkdir -p "$own"
    # shellcheck disable=SC2086 # the words of the case
    (cd "$home/empty" && as_player HOME="$own" "$prefix/bin/rqpa" $arguments </dev/null >"$work/answer.out" 2>"$work/answer.err")
    status=$?
    # shellcheck disable=SC2086
    "$prefix/libexec/rqpa/rqpa" $arguments </dev/null >"$work/game.out" 2>"$work/game.err"
    answered=$?
    check "rqpa $arguments: the game's own answer and status ($status)" \
        bash -c "[ $status = $answered ] && cmp -s '$work/answer.out' '$work/game.out' && cmp -s '$work/answer.err' '$work/game.err'"
    check "rqpa $arguments: no record is made" test -z "$(ls -A "$own")"
done

# The package's own folder is never played in, by a player or by root,
# even where it holds a record (the starter): the launcher says so, and
# nothing is written there or anywhere.
share=$prefix/share/games/rqpa
ls -la --time-style=full-iso "$share" >"$work/share.before"
for case in "cwd:" "cwd: --mute" "data:" "data: --mute"; do
    own=$work/guarded
    rm -rf "$own" && mkdir -p "$own"
    where=$share data=$own/data what="run in the package's folder"
    [ "${case%%:*}" = data ] && where=$home/empty data=$prefix/share/games what="XDG_DATA_HOME its parent"
    # shellcheck disable=SC2086 # the words of the case
    (cd "$where" && defeat Pat | as_player HOME="$own" XDG_DATA_HOME="$data" "$prefix/bin/rqpa" ${case#*:} \
        >"$work/guard.out" 2>"$work/guard.err"; exit "${PIPESTATUS[1]}")
    status=$?
    what="rqpa${case#*:}, $what"
    check "$what: ends with status 1 ($status)" test "$status" = 1
    check "$what: the launcher says it is the package's own folder" grep -qF "package's own folder" "$work/guard.err"
    check "$what: the game did not start" test ! -s "$work/guard.out"
    check "$what: nothing is written" test -z "$(ls -A "$own")"
done
ls -la --time-style=full-iso "$share" >"$work/share.after"
check "the package's folder is as it was" cmp -s "$work/share.before" "$work/share.after"
check "the starter record is as it was" cmp -s "$source/data/highscor.rqp" "$share/highscor.rqp"

# A record that is a link to nothing (a drive not mounted) is the player's
# still: said, never replaced by the starter, in the current folder as in
# the player's own.
for where in cwd own; do
    own=$work/linked-$where
    mkdir -p "$own/.local/share/rqpa" "$own/play"
    link=$own/.local/share/rqpa/highscor.rqp
    [ "$where" = cwd ] && link=$own/play/highscor.rqp
    ln -s "$work/unmounted/highscor.rqp" "$link"
    (cd "$own/play" && as_player HOME="$own" "$prefix/bin/rqpa" </dev/null >"$work/linked.out" 2>"$work/linked.err")
    status=$?
    what="a record in the $where folder that links to nothing"
    check "$what: ends with status 1 ($status)" test "$status" = 1
    check "$what: is reported as such" grep -qF "$link is a link to $work/unmounted/highscor.rqp, which is not there" "$work/linked.err"
    check "$what: stays the link it was" test "$(readlink "$link")" = "$work/unmounted/highscor.rqp"
    check "$what: no record is made beside it" test "$(find "$own" -type f | wc -l)" = 0
done

# The launcher is the game's process: what ends the game ends it, with the
# game's status.
mkfifo "$work/keys"
(cd "$home/empty" && as_player "$prefix/bin/rqpa" <"$work/keys" >"$work/signal.out" 2>&1) &
started=$!
exec 3>"$work/keys"
for _ in $(seq 100); do
    pid=$(pgrep -f -n "^$prefix/libexec/rqpa/rqpa --score-folder ")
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
