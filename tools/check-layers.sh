#!/bin/sh
# Fails, naming each line, when a folder includes one it may not (the
# table of ARCHITECTURE.md): base/ includes nothing else of the project,
# platform/ only base/ (the two programs' entry points in platform/win32 put
# a program together and are the exception), and each layer above only the
# layers below it; the two programs never include each other. The build's
# generated headers (the version) have no folder.
set -eu
cd "$(dirname "$0")/.."
status=0
check() {
    folder=$1 allowed=$2
    found=$(grep -rn '^#include "' "$folder" --include='*.h' --include='*.cpp' |
        grep -v -E "#include \"($allowed)/" | grep -v -E ':#include "[^/]+"$' |
        grep -v -E '^platform/win32/(TolvaneMain|TolvaneCmdMain)\.cpp:' || true)
    if [ -n "$found" ]; then
        echo "$folder may include only $allowed:"
        echo "$found"
        status=1
    fi
}
check base "base"
check platform "base|platform"
check framework "base|platform|framework"
check odbc "base|platform|framework|odbc"
check foundation "base|platform|framework|foundation"
check window "base|platform|framework|foundation|window"
check shell "base|platform|framework|foundation|window|shell"
check app "base|platform|framework|odbc|foundation|window|shell|app"
check console "base|platform|framework|odbc|console"
[ "$status" -eq 0 ] && echo "layers: every folder includes only what it may"
exit "$status"
