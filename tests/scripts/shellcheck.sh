#!/usr/bin/env bash
# Every shell script of the project passes shellcheck, with the sourced
# files followed (.shellcheckrc): the scripts and libraries of the tests, the
# project's own scripts and the launcher that is installed. The scripts are
# the tracked files that are named .sh or .bash or start with a shell's #!.
#
#   run as: shellcheck.sh BUILD_DIR SOURCE_DIR
set -uo pipefail
. "$(dirname "${BASH_SOURCE[0]}")/lib/check.bash"
source=$(cd "$2" && pwd)
command -v shellcheck >/dev/null || { echo "SKIP: shellcheck is not installed (Debian: shellcheck)"; exit 77; }
if ! git -C "$source" rev-parse --git-dir >/dev/null 2>&1; then
    echo "SKIP: $source is not a git checkout, whose files name the scripts"
    exit 77
fi
cd "$source" || exit 1

is_script() { # file
    case "$1" in
    *.sh | *.bash) return 0 ;;
    esac
    head -n 1 "$1" | grep -qE '^#!(/usr)?/bin/(env )?(ba|da)?sh( |$)'
}

scripts=()
while IFS= read -r -d '' file; do
    [ -f "$file" ] && is_script "$file" && scripts+=("$file")
done < <(git ls-files -z)

check "the project has shell scripts to check" test "${#scripts[@]}" -gt 0
for file in "${scripts[@]}"; do
    check "shellcheck $file" shellcheck "$file"
done

[ "$failures" -eq 0 ]
