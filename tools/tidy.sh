#!/bin/sh
# clang-tidy, with the root's .clang-tidy, over the programs' own sources as
# the host build compiles them (its compile_commands.json); every finding is
# an error. The Windows-only files are not in the host build and so not
# read. About two minutes on two busy cores.
#   tools/tidy.sh [BUILD_DIR]   (default build/host)
set -eu
cd "$(dirname "$0")/.."
build=${1:-build/host}
root=$(pwd)
run-clang-tidy-14 -quiet -p "$build" -j "$(nproc)" \
    "^$root/(app|base|console|odbc|foundation|framework|platform|shell|window)/"
