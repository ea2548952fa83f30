#!/usr/bin/env bash
# The build keeps the layers: a source that includes a header of a layer
# above its own, or of a device beside its own, does not build, and one that
# includes a header of a layer below does. Each case compiles a copy of one
# of the game's sources, with one include added at its top, by the very
# command the build compiles the source with (compile_commands.json),
# checking the syntax only.
#
#   layers.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

commands=$build/compile_commands.json
check "the build lists its compile commands" test -s "$commands"

# Compiles SOURCE (from src/) with HEADER included first; prints the
# compiler's words.
compile_with() { # source header
    local copy
    copy="$work/$(basename "$1")"
    { printf '#include "%s"\n' "$2"; cat "$source/src/$1"; } >"$copy"
    python3 - "$commands" "$source/src/$1" "$copy" <<'EOF'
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
    elif word not in ("-MD", "-MMD"):
        kept.append(word)
run = subprocess.run(kept + ["-fsyntax-only", copy], cwd=entry["directory"],
                     stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True)
print(run.stdout, end="")
sys.exit(run.returncode)
EOF
}

refused() { # source header
    local said
    said=$(compile_with "$1" "$2")
    grep -q "$2: No such file or directory" <<<"$said"
}

builds() { # source header
    local said
    if ! said=$(compile_with "$1" "$2"); then
        printf '%s\n' "$said" | head -20
        return 1
    fi
}

# source | header | does it build
while IFS='|' read -r file header outcome; do
    [ -n "$file" ] || continue
    if [ "$outcome" = builds ]; then
        check "$file may include $header" builds "$file" "$header"
    else
        check "$file may not include $header" refused "$file" "$header"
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
CASES

# The window and its picture, where the build has them.
if grep -q 'devices/window/window_device.cpp' "$commands"; then
    check "the window may include the picture" \
        builds console/devices/window/window_device.cpp console/devices/picture/picture.h
    check "the picture may not include the window" \
        refused console/devices/picture/picture.cpp console/devices/window/window_device.h
fi

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
