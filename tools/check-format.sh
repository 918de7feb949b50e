#!/bin/sh
# Fails, naming each file and line, when a C or C++ file of the project is not
# as clang-format (with the root's .clang-format) would write it. Run by the
# host flavour's tests; `clang-format -i FILE` mends a file it names.
set -eu
cd "$(dirname "$0")/.."
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
    # Tracked files and new ones not ignored: a file not yet added counts too.
    files=$(git ls-files --cached --others --exclude-standard -- '*.c' '*.cpp' '*.h')
else
    files=$(find . -path ./build -prune -o \( -name '*.c' -o -name '*.cpp' -o -name '*.h' \) \
        -type f -print)
fi
# shellcheck disable=SC2086 # one argument per file; no name holds a space
clang-format-14 --dry-run --Werror $files
echo "clang-format: $(echo "$files" | wc -l) files as clang-format writes them"
