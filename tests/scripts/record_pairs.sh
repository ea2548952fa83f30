#!/usr/bin/env bash
# Two whole games ending together, free-running, many times over, in the
# setups the README lists: one reaches the champion (the hidden name
# "bimzek" on the 4-colour road, written like any name, level 6), the other
# loses its first bout (level 0). They start at the same moment over a
# record of level 0, reaching it by the same name or, where it has a link
# or a second name, by the other one. After every pair the champion's run
# stands, whole; neither game reports an error; no other file is left.
# As root, the games play as the unprivileged user nobody (setpriv).
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
game="$build/rqpa"
[ -x "$game" ] || { echo "FAILED: no game at $game"; exit 1; }
pairs=${RQPA_RECORD_PAIRS:-80}
work=$(mktemp -d)
trap 'chmod -R u+rwX "$work"; rm -rf "$work"' EXIT
chmod 755 "$work"

player=()
groupPlayer=()
if [ "$(id -u)" -eq 0 ]; then
    command -v setpriv >/dev/null || { echo "setpriv is missing"; exit 77; }
    player=(setpriv --reuid=65534 --regid=65534 --clear-groups)
    groupPlayer=(setpriv --reuid=65534 --regid=65534 --groups=4343)
fi

# Moves 100 and 101 never land: only the opponent's finishing move ends the
# bout, so each game loses its first bout, the champion in the hidden name's
# case.
moves() { # name
    printf 'n\n%s\n10\ny\n' "$1"
    for _ in $(seq 3000); do printf '100\n101\n'; done
}
moves bimzek >"$work/champion.txt"
moves 'Rex Loser' >"$work/loser.txt"

# Makes the setup's folders in $work/$1: game/ where one game plays, and
# the folder the other plays in (game/ itself, or elsewhere/).
setup() { # name
    local at="$work/$1"
    mkdir -p "$at/game"
    chmod 755 "$at" "$at/game"
    case $1 in
    own)
        cp "$source/data/highscor.rqp" "$at/game/"
        ;;
    link)
        mkdir "$at/elsewhere"
        cp "$source/data/highscor.rqp" "$at/elsewhere/"
        ln -s ../elsewhere/highscor.rqp "$at/game/highscor.rqp"
        ;;
    hardlink)
        mkdir "$at/elsewhere"
        cp "$source/data/highscor.rqp" "$at/elsewhere/"
        ln "$at/elsewhere/highscor.rqp" "$at/game/highscor.rqp"
        ;;
    readonly)
        cp "$source/data/highscor.rqp" "$at/game/"
        chmod 666 "$at/game/highscor.rqp"
        ;;
    group)
        cp "$source/data/highscor.rqp" "$at/game/"
        chown 4242:4343 "$at/game" "$at/game/highscor.rqp"
        chmod 2775 "$at/game"
        chmod 664 "$at/game/highscor.rqp"
        ;;
    esac
    [ -d "$at/elsewhere" ] && chmod 755 "$at/elsewhere"
    if [ "$(id -u)" -eq 0 ] && [ "$1" != group ]; then
        chown -hR 65534:65534 "$at/game" "$at/elsewhere" 2>/dev/null
    fi
    [ "$1" = readonly ] && chmod 555 "$at/game"
    return 0
}

# The record's fields after a pair, as the next game reads them.
record_of() { # folder
    tr -d '\r' <"$1/highscor.rqp" | head -n 4 | tr '\n' '|'
}

setups=(own link hardlink readonly)
[ "$(id -u)" -eq 0 ] && setups+=(group)
for name in "${setups[@]}"; do
    setup "$name"
    at="$work/$name"
    other="$at/game"
    [ -d "$at/elsewhere" ] && other="$at/elsewhere"
    runner=("${player[@]}")
    [ "$name" = group ] && runner=("${groupPlayer[@]}")
    starter="$source/data/highscor.rqp"
    lost=0
    errors=0
    torn=0
    for ((pair = 0; pair < pairs; pair++)); do
        # Back to a record of level 0, in place, so that links stay.
        cat "$starter" >"$other/highscor.rqp"
        if ((pair % 2)); then first=champion; else first=loser; fi
        (cd "$at/game" && exec "${runner[@]}" "$game" <"$work/$first.txt" >"$work/out-a.txt" 2>&1) &
        a=$!
        second=$([ $first = champion ] && echo loser || echo champion)
        (cd "$other" && exec "${runner[@]}" "$game" <"$work/$second.txt" >"$work/out-b.txt" 2>&1) &
        b=$!
        wait $a
        status_a=$?
        wait $b
        status_b=$?
        if [ $status_a -ne 0 ] || [ $status_b -ne 0 ] || grep -q 'in module RQPA' "$work/out-a.txt" "$work/out-b.txt"; then
            errors=$((errors + 1))
        fi
        fields=$(record_of "$at/game")
        case $fields in
        "bimzek|Glorious Paladin (Heavyweight Champ)|"??-??-????"| 6 |") ;;
        "Rex Loser|"*) lost=$((lost + 1)) ;;
        *) torn=$((torn + 1)) ;;
        esac
    done
    check "$name: the champion's run stood in every one of $pairs pairs ($lost lost it)" test $lost -eq 0
    check "$name: no game reported an error ($errors did)" test $errors -eq 0
    check "$name: no record was torn ($torn were)" test $torn -eq 0
    expected="highscor.rqp"
    check "$name: no other file beside the record" test "$(ls -A "$at/game")" = "$expected"
    if [ "$other" != "$at/game" ]; then
        check "$name: no other file beside the record elsewhere" test "$(ls -A "$other")" = "$expected"
    fi
done

[ "$failures" -eq 0 ]
