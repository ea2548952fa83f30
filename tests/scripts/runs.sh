#!/usr/bin/env bash
# Runs kept as files and links: a stream game recorded and replayed gives
# its transcript again and leaves the record alone; a game killed at any
# moment replays to its last key; a page's link plays as its file does; a
# run rendered as asciicast is valid asciicast v2; and every kind of wrong
# file gets one line and status 1, with nothing written.
set -euo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$1
source=$2
game="$build/rqpa"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$source/data/highscor.rqp" "$work/"
cd "$work"
start_record=$(cat "$source/data/highscor.rqp")

# A whole game on the stream, to its defeat: moves in turn, Enter at pauses.
{
    printf 'y\nBob\n15\ny\n'
    for i in $(seq 1 300); do printf '%d\n\n' $(((i % 16) + 1)); done
} >keys.txt
status=0
"$game" --record game.rqrun <keys.txt >played.txt 2>err.txt || status=$?
check "a recorded game ends as any game does" test "$status" -eq 0
check "the run starts with its format and version" test "$(head -n 1 game.rqrun)" = "rqpa-run 1"
check "the run ends with the game's end" test "$(tail -n 1 game.rqrun)" = "end 0"
check "the run holds the record as it was found" grep -q '^file highscor.rqp "Brick Hollander\\r\\n' game.rqrun
record_after=$(cat highscor.rqp)
check "the recorded defeat wrote the record" test "$record_after" != "$start_record"

# Played back from a pipe: the same transcript, and the record stays.
status=0
"$game" --replay game.rqrun </dev/null >replayed.txt 2>err.txt || status=$?
check "a replay ends with status 0" test "$status" -eq 0
check "the replay's transcript is the game's" cmp -s played.txt replayed.txt
check "the replay says what the run earned" grep -q 'the run earned the score record' err.txt
check "a replay leaves the record as it was" test "$(cat highscor.rqp)" = "$record_after"
check "a replay writes no file" test "$(find . -mindepth 1 -printf '%f ' | tr ' ' '\n' | sort | tr '\n' ' ')" = \
    "err.txt game.rqrun highscor.rqp keys.txt played.txt replayed.txt "

# The page's link to the run: zlib, URL-safe base64, after "#run=".
link=$(python3 -c 'import base64, sys, zlib
print("https://example.org/rqpa/index.html#run=" + base64.urlsafe_b64encode(zlib.compress(open(sys.argv[1], "rb").read())).decode().rstrip("="))' game.rqrun)
status=0
"$game" --replay "$link" </dev/null >linked.txt 2>err.txt || status=$?
check "a page's link plays as its file does" test "$status" -eq 0
check "the link's transcript is the game's" cmp -s played.txt linked.txt

# Rendered as asciicast v2, 80 x 25, and as fast as the game can go.
status=0
"$game" --replay game.rqrun --cast game.cast </dev/null >cast-out.txt 2>err.txt || status=$?
check "a rendered cast ends with status 0" test "$status" -eq 0
check "rendering writes nothing on standard output" test ! -s cast-out.txt
valid() {
    python3 - "$1" "$2" "$3" <<'EOF'
import json, sys
lines = open(sys.argv[1], encoding="utf-8").read().splitlines()
header = json.loads(lines[0])
assert header["version"] == 2, header
assert (header["width"], header["height"]) == (int(sys.argv[2]), int(sys.argv[3])), header
assert isinstance(header["timestamp"], int)
last = 0.0
for line in lines[1:]:
    time, kind, data = json.loads(line)
    assert isinstance(time, float) and time >= last, line
    assert kind == "o" and isinstance(data, str) and data, line
    last = time
assert last > 7.5, last  # the title's tune alone lasts 7.5 s
EOF
}
check "the cast is valid asciicast v2 at 80x25" valid game.cast 80 25
"$game" --replay game.rqrun --cast wide.cast --size 100x30 </dev/null 2>/dev/null
check "--size sets the cast's terminal" valid wide.cast 100 30
# asciinema reads keys from its terminal: it is given one by script(1).
if command -v asciinema >/dev/null && command -v script >/dev/null; then
    check "asciinema reads the cast" script -qec "asciinema cat game.cast >cat.out" /dev/null
    check "asciinema gives back bytes of the game's screens" grep -q 'WINNER: Tusk Varga!!!' cat.out
    rm -f cat.out
else
    echo "skipped: asciinema or script is missing"
fi
check "a rendered cast leaves the record as it was" test "$(cat highscor.rqp)" = "$record_after"

# Killed at moments across the game: the run holds every key taken until
# then, and plays back to its last key, showing what the game showed.
for keys in 1 3 6 12 25 40; do
    rm -f killed.rqrun killed.txt
    mkfifo feed
    "$game" --record killed.rqrun <feed >killed.txt 2>/dev/null &
    pid=$!
    exec 3>feed
    # One line at a time, until the run holds this many keys.
    line=0
    taken=0
    while [ "$taken" -lt "$keys" ]; do
        line=$((line + 1))
        # A game that has ended (a defeat comes early) takes no more.
        if ! kill -0 "$pid" 2>/dev/null || ! sed -n "${line}p" keys.txt >&3 2>/dev/null; then
            break
        fi
        # Until the game has taken the line's keys (or gone on without it).
        for _ in $(seq 1 100); do
            now=$(grep -c '^key ' killed.rqrun 2>/dev/null || true)
            [ "$now" -gt "$taken" ] && break
            sleep 0.01
        done
        taken=$now
    done
    if ! kill -KILL "$pid" 2>/dev/null; then
        wait "$pid" 2>/dev/null || true
        exec 3>&-
        rm feed
        echo "skipped: the game ended before it took $keys keys"
        continue
    fi
    wait "$pid" 2>/dev/null || true
    exec 3>&-
    rm feed
    status=0
    "$game" --replay killed.rqrun </dev/null >killed-replay.txt 2>err.txt || status=$?
    check "killed after $keys keys: the replay ends with status 0" test "$status" -eq 0
    check "killed after $keys keys: the replay says it stops at the last key" grep -q "the run's last key" err.txt
    check "killed after $keys keys: the game had shown its first question" grep -q 'VGA monitor' killed.txt
    check "killed after $keys keys: the replay shows what the game showed" \
        cmp -s killed.txt <(head -c "$(stat -c %s killed.txt)" killed-replay.txt)
done

# Every kind of wrong file: one line, status 1, nothing written.
mkdir bad
cp game.rqrun highscor.rqp bad/
cd bad
good=$(cat game.rqrun)
bad() { # NAME TEXT
    printf '%s' "$2" >"bad-$1.rqrun"
}
bad empty ""
bad foreign "GIF89a"$'\n'
bad later-format "rqpa-run 9"$'\n'"${good#*$'\n'}"
bad wrong-format "rqpa-run one"$'\n'"${good#*$'\n'}"
bad no-wait "$(head -n 6 game.rqrun)"$'\nkey 9.000000 nothing 13\n'
bad no-key "$(head -n 6 game.rqrun)"$'\nkey 9.000000 any 99999\n'
bad record-bytes "$(head -n 5 game.rqrun)"$'\nfile highscor.rqp "Bob\\q"\n'
bad out-of-turn "$(head -n 4 game.rqrun)"$'\nkey 9.000000 any 13\nkey 0.000000 any 13\n'
# Cut inside each of the first lines, and in the middle of the last.
for n in 1 2 3 4 5 6 7 8; do
    text=$(head -n "$n" game.rqrun)
    bad "cut-$n" "${text%?}"
done
head -c $(($(stat -c %s game.rqrun) - 3)) game.rqrun >bad-cut-last.rqrun
# A huge file: more than any run.
truncate -s 65M bad-huge.rqrun
mkdir folder.rqrun
before=$(ls -l --time-style=+%s.%N | sha256sum)
for file in bad-*.rqrun folder.rqrun missing.rqrun; do
    for cast in "" --cast; do
        status=0
        if [ -n "$cast" ]; then
            "$game" --replay "$file" --cast out.cast </dev/null >../out.txt 2>../err.txt || status=$?
        else
            "$game" --replay "$file" </dev/null >../out.txt 2>../err.txt || status=$?
        fi
        check "$file${cast:+ $cast}: status 1" test "$status" -eq 1
        check "$file${cast:+ $cast}: one line that names it" \
            test "$(wc -l <../err.txt)" -eq 1 -a "$(grep -c "^rqpa: $file: " ../err.txt)" -eq 1
        check "$file${cast:+ $cast}: nothing on standard output" test ! -s ../out.txt
        check "$file${cast:+ $cast}: no cast" test ! -e out.cast
    done
done
check "the folder is as it was" test "$(ls -l --time-style=+%s.%N | sha256sum)" = "$before"
check "a later format says so" bash -c "'$game' --replay bad-later-format.rqrun 2>&1 | grep -q 'from a later game'"
check "a key no wait takes says so" bash -c "'$game' --replay bad-no-wait.rqrun 2>&1 | grep -q 'no wait of the game takes'"
check "the record is as the game left it" test "$(cat highscor.rqp)" = "$record_after"
cd ..

[ "$failures" -eq 0 ]
