#!/usr/bin/env bash
# make install into a scratch DESTDIR, then the installed game as a player
# finds it: rqpa plays a whole scripted game from a folder of its own with
# the installed starter record, man -l renders the manual page without a
# warning, the desktop entry is valid and leads to the installed launcher,
# which plays in the player's own folder; make uninstall leaves nothing.
#
#   install.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
prefix=/usr


# Of this build, as it is: a make that runs this test hands its own job
# server to nobody.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source" install BUILD="$build" DESTDIR="$root" PREFIX="$prefix" \
    >"$work/install.log" 2>&1
status=$?
check "make install DESTDIR=... PREFIX=$prefix succeeds" test "$status" = 0
[ "$status" = 0 ] || { cat "$work/install.log"; exit 1; }

installed=(bin/rqpa share/man/man6/rqpa.6 share/rqpa/highscor.rqp)
window=
if [ -x "$build/rqpa-window" ]; then
    window=yes
    installed+=(bin/rqpa-window share/man/man6/rqpa-window.6 share/applications/rqpa.desktop
        share/icons/hicolor/128x128/apps/rqpa.png share/rqpa/start-window)
fi
for file in "${installed[@]}"; do
    check "installs $prefix/$file" test -e "$root$prefix/$file"
done
check "the executables are executable" test -x "$root$prefix/bin/rqpa"

# A whole game from another folder: the answers, then moves 16 and 15 in
# turn for every move and pause until the defeat. Nothing but the installed
# files and the folder's record.
play=$work/play
mkdir -p "$play"
cp "$root$prefix/share/rqpa/highscor.rqp" "$play/"
(
    cd "$play" || exit 1
    { printf 'y\nAnn\n15\ny\n'; yes "$(printf '16\n15')"; } |
        env -i PATH=/usr/bin:/bin HOME="$work" "$root$prefix/bin/rqpa" >"$work/game.out" 2>"$work/game.err"
    exit "${PIPESTATUS[1]}" # the game's: yes ends of the closed pipe
)
status=$?
check "the installed rqpa plays a scripted game to its end (status $status)" test "$status" = 0
check "the game wrote nothing on standard error" test ! -s "$work/game.err"
check "the defeat went into the folder's record" \
    bash -c "head -n 1 '$play/highscor.rqp' | tr -d '\r' | grep -qx Ann"
check "the installed rqpa tells its version" \
    bash -c "'$root$prefix/bin/rqpa' --version | grep -qx 'rqpa [0-9][0-9.]*'"

# The manual page, as man renders it, with groff's warnings on.
for page in rqpa.6 ${window:+rqpa-window.6}; do
    MANWIDTH=80 man --warnings -l "$root$prefix/share/man/man6/$page" >"$work/man.txt" 2>"$work/man.err"
    check "man -l renders $page" test -s "$work/man.txt"
    check "man -l renders $page without warnings" test ! -s "$work/man.err"
    [ -s "$work/man.err" ] && sed 's/^/  | /' "$work/man.err"
done
for words in "rqpa-window" "EXIT STATUS" "highscor.rqp" "Ctrl-C" "--mute" "--help" "--version"; do
    check "the manual page tells of $words" grep -qF -- "$words" "$work/man.txt"
done

if [ -n "$window" ]; then
    entry=$root$prefix/share/applications/rqpa.desktop
    if command -v desktop-file-validate >/dev/null; then
        check "the desktop entry is valid" desktop-file-validate "$entry"
    fi
    launcher=$(sed -n 's/^Exec=//p' "$entry")
    check "the desktop entry starts the installed launcher ($launcher)" test -x "$root$launcher"
    check "the icon is a 128x128 PNG" \
        bash -c "head -c 24 '$root$prefix/share/icons/hicolor/128x128/apps/rqpa.png' | od -An -tx1 | tr -d ' \n' |
                 grep -q '^89504e470d0a1a0a0000000d494844520000008000000080'"
    # Without a display the window cannot open, but the launcher has given
    # the player a folder with the starter record first.
    env -i PATH=/usr/bin:/bin HOME="$work/home" "$root$launcher" >/dev/null 2>"$work/launcher.err"
    status=$?
    check "the launcher runs the window, which finds no display (status $status)" test "$status" = 1
    check "the launcher gave the player a record folder" \
        cmp -s "$root$prefix/share/rqpa/highscor.rqp" "$work/home/.local/share/rqpa/highscor.rqp"
fi

env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source" uninstall BUILD="$build" DESTDIR="$root" PREFIX="$prefix" \
    >"$work/uninstall.log" 2>&1
check "make uninstall succeeds" test "$?" = 0
left=$(find "$root" -type f -o -type l)
check "make uninstall leaves no file behind" test -z "$left"
[ -n "$left" ] && echo "$left" | sed 's/^/  | /'

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
