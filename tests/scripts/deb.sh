#!/usr/bin/env bash
# make deb: a Debian package with no lintian error, named for its version
# and architecture, holding every file of the installation, its dependencies
# from the libraries the programs link and SDL2 recommended. Then, as root,
# installed with apt-get and played as a player plays it: the first run
# makes the player's record, a defeat goes into it, root playing in the
# package's own folder is kept out, and apt-get remove leaves the record
# as it is. Skipped (status 77) where not run as root.
#
#   deb.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
[ "$(id -u)" = 0 ] || { echo "not root: the package is not made, installed or removed"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# make of this build, as it is, with its own job server.
env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make -s -C "$source" deb BUILD="$build" DEB_DIR="$work" >"$work/make.log" 2>&1
status=$?
check "make deb succeeds" test "$status" = 0
[ "$status" = 0 ] || { sed 's/^/  | /' "$work/make.log"; exit 1; }
version=$("$build/rqpa" --version | cut -d ' ' -f 2)
deb=$work/rqpa_${version}_$(dpkg --print-architecture).deb
check "the package is $(basename "$deb")" test -f "$deb"
[ -f "$deb" ] || exit 1

lintian --fail-on error "$deb" >"$work/lintian.txt" 2>&1
check "lintian finds no error" test "$?" = 0
grep '^E:' "$work/lintian.txt" | sed 's/^/  | /'

dpkg-deb -c "$deb" | awk '{ print $6 }' | sed 's|^\./|/|' >"$work/files.txt"
files=(/usr/games/rqpa /usr/libexec/rqpa/rqpa /usr/share/games/rqpa/highscor.rqp /usr/share/man/man6/rqpa.6.gz
    /usr/share/doc/rqpa/copyright /usr/share/doc/rqpa/changelog.gz)
if [ -x "$build/rqpa-window" ]; then
    files+=(/usr/games/rqpa-window /usr/libexec/rqpa/rqpa-window /usr/share/man/man6/rqpa-window.6.gz
        /usr/share/applications/rqpa.desktop /usr/share/icons/hicolor/128x128/apps/rqpa.png)
fi
for file in "${files[@]}"; do
    check "the package holds $file" grep -qxF "$file" "$work/files.txt"
done
check "the package's dependencies come from the programs' libraries" \
    bash -c "dpkg-deb -f '$deb' Depends | grep -q 'libc6 (>= '"
check "the package recommends SDL2 for the terminal's sound" \
    test "$(dpkg-deb -f "$deb" Recommends)" = libsdl2-2.0-0

# Installed and removed on this machine, with a player's home of its own.
apt_() { DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@" >>"$work/apt.log" 2>&1; }
check "apt-get install $(basename "$deb") succeeds" apt_ install "$deb"
home=$work/home
records=$home/.local/share/rqpa
mkdir -p "$home/empty"
first_line() { head -n 1 "$1" | tr -d '\r'; }
(cd "$home/empty" && { printf 'y\nDee\n15\ny\n'; yes "$(printf '16\n15')"; } |
    env -i PATH=/usr/games:/usr/bin:/bin HOME="$home" rqpa >"$work/game.out" 2>"$work/game.err"
    exit "${PIPESTATUS[1]}")
status=$?
check "the installed rqpa plays a game to its defeat (status $status)" test "$status" = 0
check "it said once where the record lives" test "$(grep -cF "$records/highscor.rqp" "$work/game.err")" = 1
check "the defeat went into the player's record" test "$(first_line "$records/highscor.rqp")" = Dee
# Root in the package's own folder: the launcher keeps the game out, so the
# starter record that every new player gets stays as it is.
(cd /usr/share/games/rqpa && { printf 'y\nRoy\n15\ny\n'; yes "$(printf '16\n15')"; } |
    env -i PATH=/usr/games:/usr/bin:/bin HOME="$home" rqpa --mute >/dev/null 2>"$work/guard.err"
    exit "${PIPESTATUS[1]}")
status=$?
check "rqpa run by root in /usr/share/games/rqpa ends with status 1 ($status)" test "$status" = 1
check "the launcher says it is the package's own folder" grep -qF "package's own folder" "$work/guard.err"
check "the starter record is as the package holds it" cmp -s "$source/data/highscor.rqp" /usr/share/games/rqpa/highscor.rqp
cp "$records/highscor.rqp" "$work/kept.rqp"
check "apt-get install again succeeds" apt_ install --reinstall "$deb"
check "installing again leaves the record as it was" cmp -s "$work/kept.rqp" "$records/highscor.rqp"
check "apt-get remove rqpa succeeds" apt_ remove rqpa
check "removing leaves the record as it was" cmp -s "$work/kept.rqp" "$records/highscor.rqp"
check "removing takes the game away" test ! -e /usr/games/rqpa -a ! -e /usr/share/games/rqpa/highscor.rqp
[ "$failures" -gt 0 ] && sed 's/^/  | /' "$work/apt.log"

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
