#!/bin/sh
# Fails, naming each line, when a folder includes one it may not: base/
# includes nothing else of the project, platform/ only base/ (the two
# programs' entry points in platform/win32 put a program together and are
# the exception).
set -eu
cd "$(dirname "$0")/.."
status=0
check() {
    folder=$1 allowed=$2
    found=$(grep -rn '^#include "' "$folder" --include='*.h' --include='*.cpp' |
        grep -v -E "#include \"($allowed)/" |
        grep -v -E '^platform/win32/(TolvaneMain|TolvaneCmdMain)\.cpp:' || true)
    if [ -n "$found" ]; then
        echo "$folder may include only $allowed:"
        echo "$found"
        status=1
    fi
}
check base "base"
check platform "base|platform"
[ "$status" -eq 0 ] && echo "layers: base/ and platform/ include only what they may"
exit "$status"
