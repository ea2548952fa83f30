#!/usr/bin/env bash
# The game from a script: answers piped in, a plain transcript out.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$1
source=$2
game="$build/rqpa"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source/data/highscor.rqp" "$work/"
cd "$work"

# Four display answers, the fourth accepted; a share of 30 hit points ends it.
status=0
printf 'Y\nyes\n\nn\nAnn\n30\n' | "$game" >out.txt 2>err.txt || status=$?
check "exit status 0 for a refused share" test "$status" -eq 0
check "the display question four times" test "$(grep -o 'Do you have a VGA monitor? ' out.txt | wc -l)" -eq 4
check "the refusal is the last line" test "$(tail -n 1 out.txt)" = "Come back when you want to be realistic."
check "nothing on standard error" test ! -s err.txt
check "the record is untouched" cmp -s "$source/data/highscor.rqp" highscor.rqp

# The input ends while the game waits: a clear message and a failure status.
status=0
printf 'y\n' | "$game" >out.txt 2>err.txt || status=$?
check "end of input gives a non-zero status" test "$status" -ne 0
check "end of input says so" grep -q 'input ended' err.txt

# A transcript that cannot be written: said on standard error, as cat does,
# and a failure status.
if [ -w /dev/full ]; then
    status=0
    printf 'y\nAnn\n30\n' | "$game" >/dev/full 2>err.txt || status=$?
    check "a lost transcript gives a non-zero status" test "$status" -ne 0
    check "a lost transcript says so" grep -q '^rqpa: write error: ' err.txt
fi

# A missing record: the report in its layout, a non-zero status.
rm highscor.rqp
status=0
printf 'y\n' | "$game" >out.txt 2>err.txt || status=$?
check "missing record fails" test "$status" -ne 0
check "missing record report" grep -Eq '^File not found in module RQPA     at address [0-9A-F]{4}:[0-9A-F]{4}$' out.txt

# No byte of the output is a control code other than the line end.
check "no control bytes in the transcript" bash -c "! LC_ALL=C grep -q \$'[\x01-\x09\x0b-\x1f\x7f]' out.txt"

[ "$failures" -eq 0 ]
