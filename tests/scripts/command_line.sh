#!/usr/bin/env bash
# The command line of both executables. --help and --version print and end
# with status 0 before anything else happens: from a terminal (a pseudo
# terminal made by script(1)) they write no escape sequence and leave the
# terminal's settings as they were, and they need no record (so they read
# none) and write none. A wrong argument gives one line on standard error
# that names --help, and status 2. --mute plays the game.
#
#   command_line.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT


version=$(sed -n 's/^project(rqpa VERSION \([0-9.]*\).*/\1/p' "$source/CMakeLists.txt")
check "the project has a version" test -n "$version"

programs=(rqpa)
[ -x "$build/rqpa-window" ] && programs+=(rqpa-window)

for program in "${programs[@]}"; do
    game=$build/$program
    cd "$work" || exit 1
    for option in --help -h --version; do
        # In a folder without a record, from a terminal, with no display.
        script -qec "stty -g; env -u DISPLAY -u WAYLAND_DISPLAY '$game' $option; echo \"STATUS=\$?\"; stty -g" \
            /dev/null </dev/null >"$work/typescript" 2>&1
        tr -d '\r' <"$work/typescript" >"$work/shown"
        check "$program $option ends with status 0" grep -qx 'STATUS=0' "$work/shown"
        check "$program $option leaves the terminal's settings" \
            test "$(sed -n 1p "$work/shown")" = "$(tail -n 1 "$work/shown")"
        check "$program $option writes no escape sequence" bash -c "! grep -q $'\e' '$work/shown'"
        check "$program $option leaves the folder as it was" test -z "$(find "$work" -mindepth 1 ! -name typescript ! -name shown)"
    done

    "$game" --help >"$work/help" 2>"$work/help-err" </dev/null
    check "$program --help names the record, the statuses and the manual" \
        bash -c "grep -q highscor.rqp '$work/help' && grep -qi 'exit status' '$work/help' && grep -q 'rqpa(6)' '$work/help'"
    check "$program --help writes nothing on standard error" test ! -s "$work/help-err"
    "$game" --version >"$work/version" </dev/null
    check "$program --version prints '$program $version'" test "$(cat "$work/version")" = "$program $version"

    for wrong in --bogus -x extra; do
        "$game" "$wrong" >"$work/out" 2>"$work/err" </dev/null
        status=$?
        check "$program $wrong ends with status 2" test "$status" = 2
        check "$program $wrong says so in one line naming --help" \
            bash -c "[ \$(wc -l <'$work/err') = 1 ] && grep -qF -- '$wrong' '$work/err' && grep -qF -- '--help' '$work/err'"
        check "$program $wrong writes nothing on standard output" test ! -s "$work/out"
    done
    rm -f "$work"/*
done

# --square-pixels is the window's: rqpa-window's help tells of it, rqpa
# takes it for a wrong option.
"$build/rqpa" --square-pixels >"$work/out" 2>"$work/err" </dev/null
check "rqpa --square-pixels ends with status 2, as a wrong option" test "$?" = 2
if [ -x "$build/rqpa-window" ]; then
    "$build/rqpa-window" --square-pixels --help >"$work/help" 2>&1 </dev/null
    check "rqpa-window --square-pixels --help prints the help, which tells of the option" \
        bash -c "grep -q -- '--square-pixels' '$work/help' && grep -q '4:3' '$work/help'"
fi
rm -f "$work"/*

# The launchers' question: whether the arguments after --check-arguments
# play a game (0) or are the program's to answer (1), said without a word
# and without a record or a terminal touched.
check_cases=("0:rqpa:" "0:rqpa:--mute" "1:rqpa:--help" "1:rqpa:--version" "1:rqpa:--mute -h" "1:rqpa:--bogus"
    "1:rqpa:extra" "1:rqpa:--square-pixels" "0:rqpa:--score-folder /nowhere --mute" "1:rqpa:--mute --score-folder")
[ -x "$build/rqpa-window" ] && check_cases+=("0:rqpa-window:--square-pixels --mute" "1:rqpa-window:--square-pixels --help")
cd "$work" || exit 1
for case in "${check_cases[@]}"; do
    expected=${case%%:*} rest=${case#*:}
    program=${rest%%:*} arguments=${rest#*:}
    # shellcheck disable=SC2086 # the words of the case
    env -u DISPLAY -u WAYLAND_DISPLAY "$build/$program" --check-arguments $arguments </dev/null >"$work/out" 2>"$work/err"
    status=$?
    check "$program --check-arguments $arguments gives $expected ($status), silently" \
        bash -c "[ $status = $expected ] && [ ! -s '$work/out' ] && [ ! -s '$work/err' ]"
    rm -f "$work/out" "$work/err"
    check "$program --check-arguments $arguments leaves the folder empty" test -z "$(ls -A "$work")"
done

# --score-folder without its folder is a wrong argument that says so.
"$build/rqpa" --score-folder >"$work/out" 2>"$work/err" </dev/null
status=$?
check "rqpa --score-folder alone ends with status 2 and says the option needs a value" \
    bash -c "[ $status = 2 ] && grep -q \"option '--score-folder' needs a value\" '$work/err' && [ ! -s '$work/out' ]"
rm -f "$work"/*

# --score-folder: the record of that folder, wherever the game runs.
mkdir "$work/records"
cp "$source/data/highscor.rqp" "$work/records/"
(cd "$work" && { printf 'y\nKit\n15\ny\n'; yes "$(printf '16\n15')"; } | "$build/rqpa" --score-folder "$work/records" >/dev/null 2>&1)
check "rqpa --score-folder DIR plays with the record in DIR" test "$(head -n 1 "$work/records/highscor.rqp" | tr -d '\r')" = Kit
check "and makes nothing where it runs" test "$(ls -A "$work")" = records
rm -rf "${work:?}"/*

# --mute plays: a scripted game to its end through the stream device.
cp "$source/data/highscor.rqp" "$work/"
printf 'y\nAnn\n30\n' | "$build/rqpa" --mute >"$work/out" 2>"$work/err"
status=$?
check "rqpa --mute plays a scripted game to its end" \
    bash -c "[ $status = 0 ] && grep -q 'Come back when you want to be realistic.' '$work/out'"

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
