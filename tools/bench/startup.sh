#!/bin/bash
# Start-up benchmark: how long Tolvane.exe takes from CreateProcess to a
# visible window, against a bare dialog program with four controls and the
# same manifest, both started alternately in one fresh Wine prefix on a
# virtual display. Prints both medians, their ratio and the programs' sizes.
#   tools/bench/startup.sh [RUNS]     (default 7 starts of each)
# TOLVANE=path/to/Tolvane.exe measures another build of it instead;
# ARCH=32 uses a 32-bit prefix in place of the 64-bit one.
set -eu
runs=${1:-7}
cd "$(dirname "$0")/../.."
src=$PWD
cmake --preset win32 >/dev/null
targets=Tolvane
grep -q "add_executable(TolvaneCmd" console/CMakeLists.txt 2>/dev/null && targets="Tolvane TolvaneCmd"
for t in $targets; do
    cmake --build --preset win32 --target "$t" -j 2 >/dev/null
done

bench=$src/build/win32/bench-startup
rm -rf "$bench/work"
mkdir -p "$bench/work"
flags="-Os -s -Wall -Wextra -Werror"
i686-w64-mingw32-windres -I "$src/build/win32/generated" "$src/tools/bench/BareDialog.rc" -O coff \
    -o "$bench/BareDialog.res"
i686-w64-mingw32-gcc $flags -mwindows "$src/tools/bench/BareDialog.c" "$bench/BareDialog.res" \
    -o "$bench/work/BareDialog.exe"
i686-w64-mingw32-gcc $flags "$src/tools/bench/StartTime.c" -o "$bench/work/StartTime.exe"
tolvane_exe=${TOLVANE:-$src/build/win32/app/Tolvane.exe}
cp "$tolvane_exe" "$bench/work/Tolvane.exe"

arch=${ARCH:-64}
"$src/tools/wine/prefix.sh" setup "$bench/wine" "$arch" >/dev/null
trap '"$src/tools/wine/prefix.sh" cleanup "$bench/wine"' EXIT
export DISPLAY="$(cat "$bench/wine/display")" WINEPREFIX="$bench/wine/prefix$arch"
export WINEDLLOVERRIDES="mscoree=;mshtml=" WINEDEBUG=-all

# Tolvane reads Tolvane.INI from the working directory: the work folder.
cd "$bench/work"
wine StartTime.exe "$runs" Tolvane.exe BareDialog.exe | tr -d '\r' >"$bench/times.txt"

median() {
    grep "^$1 " "$bench/times.txt" | cut -d' ' -f2 | sort -n |
        awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else printf "%.1f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
starts() { grep "^$1 " "$bench/times.txt" | cut -d' ' -f2 | tr '\n' ' '; }
tolvane=$(median Tolvane.exe)
bare=$(median BareDialog.exe)
echo "Time from CreateProcess to a visible window, median of $runs alternating starts:"
echo "  Tolvane.exe     $tolvane ms   (starts: $(starts Tolvane.exe))"
echo "  BareDialog.exe  $bare ms   (starts: $(starts BareDialog.exe))"
awk -v t="$tolvane" -v b="$bare" 'BEGIN { printf "  ratio           %.2f   (goal: at most 1.10)\n", t / b }'
# Each Tolvane start against the bare start right after it: steadier than the
# medians when the machine is busy with other work.
paste -d' ' <(grep '^Tolvane.exe ' "$bench/times.txt" | cut -d' ' -f2) \
    <(grep '^BareDialog.exe ' "$bench/times.txt" | cut -d' ' -f2) |
    awk '{ print $1 / $2 }' | sort -n |
    awk '{ v[NR] = $1 } END { printf "  paired ratio    %.2f   (median of the %d start-by-start ratios)\n", v[int((NR + 1) / 2)], NR }'
echo "Sizes:"
for exe in "$bench/work/Tolvane.exe" "$src/build/win32/app/TolvaneCmd.exe" \
    "$bench/work/BareDialog.exe"; do
    [ -f "$exe" ] && printf '  %-15s %s bytes\n' "$(basename "$exe")" "$(stat -c %s "$exe")"
done
echo "  (at most 262144 bytes for Tolvane.exe and TolvaneCmd.exe)"
