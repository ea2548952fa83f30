#!/usr/bin/env bash
# The build keeps the layers: a source that includes a header of a layer
# above its own, or of a device beside its own, does not build, and one that
# includes a header of a layer below does, however the include is spelled.
# Each case adds an include at the top of one of the game's sources, in a
# copy of src/ (so that what lies beside the source is what lies beside it
# in src/), and both compiles that copy by the very command the build
# compiles the source with (compile_commands.json), checking the syntax
# only, and runs the build's check of includes (cmake/CheckIncludes.cmake)
# over the copy: a case is refused when either refuses it.
#
#   layers.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$source/src" "$work/src"

commands=$build/compile_commands.json
check "the build lists its compile commands" test -s "$commands"

# Writes LINES (printf's escapes: \n; @src@ the copy of src/) at the top of
# SOURCE's copy (a path from src/); a header's name alone is included by it.
write_copy() { # source lines
    local lines=$2
    case "$lines" in \#* | %:*) ;; *) lines="#include \"$lines\"" ;; esac
    { printf '%b\n' "${lines//@src@/$work/src}"; cat "$source/src/$1"; } >"$work/src/$1"
}

# Compiles SOURCE's copy; prints the compiler's words.
compile_copy() { # source
    python3 - "$commands" "$source/src/$1" "$work/src/$1" <<'EOF'
import json, shlex, subprocess, sys
commands, original, copy = sys.argv[1:]
entry = next(e for e in json.load(open(commands)) if e["file"] == original)
words = shlex.split(entry["command"])
kept, skip = [], False
for word in words:
    if skip:
        skip = False
    elif word in ("-o", "-c", "-MF", "-MT"):
        skip = True
    elif word not in ("-MD", "-MMD", original):
        kept.append(word)
run = subprocess.run(kept + ["-fsyntax-only", copy], cwd=entry["directory"],
                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
print(run.stdout, end="")
sys.exit(run.returncode)
EOF
}

# The build's check of includes over the copy; prints its words.
check_copy() {
    cmake -DFOLDER="$work/src" -P "$source/cmake/CheckIncludes.cmake" 2>&1
}

# What refused SOURCE, from a command's status and words: "" when it
# passed, "refused" when they name WHAT, "broken" when it failed otherwise.
verdict_of() { # status words what
    if [ "$1" -eq 0 ]; then
        echo ""
    elif grep -qF "$3" <<<"$2"; then
        echo refused
    else
        echo broken
    fi
}

# The outcome of SOURCE with LINES at its top ("builds", "refused", or
# "broken" by another error), then the compiler's and the check's words. A
# header the compiler does not find, or a refusal of the check that names
# the source, refuses it. The copy is put back afterwards.
outcome_of() { # source lines
    local compiled checked compiled_status=0 checked_status=0 verdicts
    write_copy "$1" "$2"
    compiled=$(compile_copy "$1") || compiled_status=$?
    checked=$(check_copy) || checked_status=$?
    cp "$source/src/$1" "$work/src/$1"
    verdicts="$(verdict_of "$compiled_status" "$compiled" 'No such file or directory') $(verdict_of "$checked_status" "$checked" "src/$1")"
    case "$verdicts" in
    *refused*) echo refused ;;
    *broken*) echo broken ;;
    *) echo builds ;;
    esac
    printf '%s\n%s\n' "$compiled" "$checked"
}

# Does SOURCE with LINES at its top end as OUTCOME (builds, refused)?
ends_as() { # outcome source lines
    local said
    said=$(outcome_of "$2" "$3")
    [ "$(head -1 <<<"$said")" = "$1" ] || { head -20 <<<"$said" | sed 's/^/    /'; return 1; }
}

check "the sources as they are pass the check of includes" check_copy
check "the build checked the includes of src/" test -e "$build/includes.checked"

# source | header, or the lines written | does it build
while IFS='|' read -r file header outcome; do
    [ -n "$file" ] || continue
    if [ "$outcome" = builds ]; then
        check "$file may include $header" ends_as builds "$file" "$header"
    else
        check "$file may not include $header" ends_as refused "$file" "$header"
    fi
done <<'CASES'
core/dice.cpp|console/console.h|builds
core/dice.cpp|record/score_file.h|refused
core/dice.cpp|screens/title.h|refused
core/dice.cpp|app/flow.h|refused
record/score_file.cpp|core/roster.h|builds
record/score_file.cpp|screens/title.h|refused
screens/title.cpp|record/score_file.h|builds
screens/title.cpp|app/flow.h|refused
screens/title.cpp|console/devices/terminal/terminal_device.h|refused
app/flow.cpp|screens/title.h|builds
app/flow.cpp|console/devices/stream/stream_device.h|refused
console/console.cpp|console/device.h|builds
console/console.cpp|core/game_state.h|refused
console/console.cpp|console/devices/stream/stream_device.h|refused
console/screen.cpp|console/console.h|refused
console/devices/stream/stream_device.cpp|console/typed_keys.h|builds
console/devices/stream/stream_device.cpp|console/console.h|refused
console/devices/terminal/terminal_device.cpp|console/devices/speaker/background_speaker.h|builds
console/devices/terminal/terminal_device.cpp|console/devices/stream/stream_device.h|refused
console/devices/speaker/sdl_speaker.cpp|console/devices/terminal/terminal_device.h|refused
core/dice.cpp|../screens/title.h|refused
core/dice.cpp|../../src/screens/title.h|refused
core/dice.cpp|@src@/screens/title.h|refused
core/dice.cpp|#include <../../../src/screens/title.h>|refused
core/dice.cpp|#define TITLE "../screens/title.h"\n#include TITLE|refused
core/dice.cpp|#  /* the title */ include "../screens/title.h"|refused
core/dice.cpp|#include "../scr\\\neens/title.h"|refused
console/console.cpp|../core/game_state.h|refused
console/devices/stream/stream_device.cpp|../../file_calls.h|refused
console/screen.cpp|file_calls.h|refused
console/screen.cpp|./file_calls.h|refused
console/screen.cpp|cp437.h|refused
console/devices/stream/stream_device.cpp|#include <console/typed_keys.h>|builds
CASES

# The window and its picture, where the build has them.
if grep -q 'devices/window/window_device.cpp' "$commands"; then
    check "the window may include the picture" \
        ends_as builds console/devices/window/window_device.cpp console/devices/picture/picture.h
    check "the picture may not include the window" \
        ends_as refused console/devices/picture/picture.cpp console/devices/window/window_device.h
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
