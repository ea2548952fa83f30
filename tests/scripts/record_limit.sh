#!/usr/bin/env bash
# The whole game losing a bout under a file size limit (ulimit -f): the
# record's write fails with the console's "Disk full", the status is
# non-zero, the old record stays whole and no other file is left, where the
# limit's signal used to end the game at once.
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
game="$build/rqpa"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work" || exit 1

# A sure defeat: the hidden name "bimzek" meets the champion at once, and on
# the 4-colour road it is written like any name; moves 100 and 101 never
# land, so only the champion's finishing move ends the bout. Each line
# answers a question or a pause; the bout takes a few dozen of them.
{
    printf 'n\nbimzek\n10\ny\n'
    for _ in $(seq 3000); do printf '100\n101\n'; done
} >moves.txt

mkdir game
cp "$source/data/highscor.rqp" game/
# Without a limit the defeat is written: the script does lose.
(cd game && "$game" <../moves.txt >../out.txt 2>../err.txt)
check "without a limit the defeat is written" grep -q '^bimzek' game/highscor.rqp
cp "$source/data/highscor.rqp" game/

# The transcript goes through a pipe: the limit is the game's only.
(cd game && sh -c 'ulimit -f 0; exec "$0"' "$game" <../moves.txt 2>../err.txt | cat >../out.txt)
status=${PIPESTATUS[0]}
check "the game ends with a status of its own, not a signal's ($status)" test "$status" -eq 1
check "the report is Disk full" grep -q 'Disk full in module RQPA' out.txt
check "the old record is whole" cmp -s "$source/data/highscor.rqp" game/highscor.rqp
check "no other file beside it" test "$(ls -A game)" = highscor.rqp
check "nothing on standard error" test ! -s err.txt

[ "$failures" -eq 0 ]
