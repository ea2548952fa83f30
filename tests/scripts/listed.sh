#!/usr/bin/env bash
# Every file is in the build's lists, which name them one by one: a test,
# a script test, a benchmark or a fuzz target left out of its list would
# never run, and a source left out of its library would never build.
#
#   listed.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
source=$(cd "$2" && pwd)

# Is WORD in the list FILE, as a word of its own (at the start of a line or
# after "(" or a blank, before ")", a blank or the line's end)?
named() { # word file
    grep -qE "(^|[( ])$1([) ]|$)" "$2"
}

for file in "$source"/tests/*_test.cpp; do
    name=$(basename "$file" .cpp)
    check "tests/CMakeLists.txt lists $name" named "rqpa_test\\($name" "$source/tests/CMakeLists.txt"
done
for file in "$source"/tests/scripts/*.sh; do
    name=$(basename "$file" .sh)
    check "tests/CMakeLists.txt lists the script test $name" \
        named "rqpa_script_test\\($name" "$source/tests/CMakeLists.txt"
done
for file in "$source"/bench/*_bench.cpp; do
    name=$(basename "$file" .cpp)
    check "bench/CMakeLists.txt lists $name" named "rqpa_benchmark\\($name" "$source/bench/CMakeLists.txt"
done
for file in "$source"/fuzz/*_fuzz.cpp; do
    name=$(basename "$file" .cpp)
    check "fuzz/CMakeLists.txt lists $name" named "rqpa_fuzz_target\\($name" "$source/fuzz/CMakeLists.txt"
done
# A source or header of the game is listed in its own folder.
while IFS= read -r file; do
    folder=$(dirname "$file")
    check "${file#"$source"/} is listed in its folder" named "$(basename "$file" | sed 's/\./\\./g')" "$folder/CMakeLists.txt"
done < <(find "$source/src" -name '*.cpp' -o -name '*.h' | sort)

if [ "$failures" -gt 0 ]; then
    echo "$failures checks failed"
    exit 1
fi
echo "all checks passed"
