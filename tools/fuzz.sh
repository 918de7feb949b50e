#!/bin/sh
# Builds the fuzz preset and runs every fuzz target for a bounded time on a
# temporary copy of its seeds, so that no new corpus file lands in the tree.
# Prints each target's executions per second; fails when any target finds a
# crash or a broken invariant (the input is kept in build/fuzz/artifacts/).
# FUZZ_SECONDS sets the time per target (15 by default).
set -eu
cd "$(dirname "$0")/.."
seconds=${FUZZ_SECONDS:-15}
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j 2

root=$(pwd)
artifacts="$root/build/fuzz/artifacts"
mkdir -p "$artifacts"
# A memory-backed folder keeps the INI target's file writes cheap.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then
    work=$(mktemp -d -p /dev/shm tolvane-fuzz.XXXXXX)
else
    work=$(mktemp -d)
fi
trap 'rm -rf "$work"' EXIT INT TERM

failed=""
for descriptor in build/fuzz/fuzz-targets/*; do
    name=$(basename "$descriptor")
    exe=$(sed -n 1p "$descriptor")
    seeds=$(sed -n 2p "$descriptor")
    corpus="$work/$name"
    mkdir -p "$corpus"
    cp "$seeds"/* "$corpus"/
    log="$work/$name.log"
    if TMPDIR="$work" "$exe" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/$name-" "$corpus" >"$log" 2>&1; then
        status=ok
    else
        status=FAILED
        failed="$failed $name"
    fi
    rate=$(grep -o 'exec/s: [0-9]*' "$log" | tail -n 1 | cut -d' ' -f2)
    runs=$(sed -n 's/^Done \([0-9]*\) runs.*/\1/p' "$log")
    printf '%-20s %s: %s exec/s, %s runs in %ss\n' "$name" "$status" "${rate:-?}" "${runs:-?}" \
        "$seconds"
    if [ "$status" = FAILED ]; then
        grep -E 'invariant broken|ERROR|runtime error|SUMMARY|Test unit written' "$log" >&2 || tail -n 20 "$log" >&2
    fi
done

if [ -n "$failed" ]; then
    echo "fuzz: failed:$failed (inputs in $artifacts)" >&2
    exit 1
fi
