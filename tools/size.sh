#!/bin/sh
# Measures what each size measure of the release saves: the two programs
# linked or built again with one measure undone, against the release build
# in build/win32 (built first). Prints one markdown row per measure, the
# sizes in bytes, for docs/size.md. Compile trials build in build/size/.
set -eu
cd "$(dirname "$0")/.."
root=$(pwd)
win=$root/build/win32
trial=$root/build/size
mkdir -p "$trial"
cmd=$win/app/TolvaneCmd.exe
gui=$win/app/Tolvane.exe
base_cmd=$(stat -c %s "$cmd")
base_gui=$(stat -c %s "$gui")
echo "| measure | TolvaneCmd.exe without it | Tolvane.exe without it |"
echo "|---|---|---|"
echo "| (the release, every measure in) | $base_cmd | $base_gui |"

# Links a program again with its link line changed by the sed expression $3
# and the objects whose name holds $4 left out; prints the size.
relink() {
    dir=$1 target=$2 change=$3 drop=$4
    (
        cd "$dir"
        sed -e "s#[^ ]*$drop[^ ]*##g" "CMakeFiles/$target.dir/objects1" >"$trial/objects1"
        rm -f "$trial/objects.a"
        i686-w64-mingw32-ar qc "$trial/objects.a" @"$trial/objects1"
        line=$(sed -n 3p "CMakeFiles/$target.dir/link.txt" | sed -e "$change" \
            -e "s#CMakeFiles/$target.dir/objects.a#$trial/objects.a#" \
            -e "s#-o [^ ]*#-o $trial/$target.exe#" -e "s#-Wl,--out-implib,[^ ]*##")
        eval "$line $EXTRA"
    )
    stat -c %s "$trial/$target.exe"
}
row() {
    EXTRA=$4
    c=$(relink "$win/console" TolvaneCmd "$2" "$3")
    g=$(relink "$win/app" Tolvane "$2" "$3")
    echo "| $1 | $c (+$((c - base_cmd))) | $g (+$((g - base_gui))) |"
}
row "strip (-s)" "s# -s # #" "-none-" ""
row "unused sections dropped (--gc-sections)" "s#-Wl,--gc-sections##" "-none-" ""
row "run-time stand-ins (NoExceptions.cpp)" "" "NoExceptions" ""
# The formatter replacement this project no longer makes: snprintf through
# msvcrt's formatter rather than mingw's C99 one.
cat >"$trial/formatter.cpp" <<'CPP'
#include <cstdarg>
#include <cstddef>
#include <cstdio>
extern "C" int __cdecl __mingw_vsnprintf(char* b, std::size_t n, const char* f, va_list a) {
    va_list again;
    va_copy(again, a);
    const int needed = _vscprintf(f, again);
    va_end(again);
    if (n > 0) {
        const int w = _vsnprintf(b, n - 1, f, a);
        b[w < 0 ? n - 1 : static_cast<std::size_t>(w)] = '\0';
    }
    return needed;
}
CPP
i686-w64-mingw32-g++-posix -Os -c "$trial/formatter.cpp" -o "$trial/formatter.o"
EXTRA=$trial/formatter.o
c=$(relink "$win/console" TolvaneCmd "" "-none-")
g=$(relink "$win/app" Tolvane "" "-none-")
echo "| (mingw's formatter replaced by msvcrt's: not made) | $c ($((c - base_cmd))) | $g ($((g - base_gui))) |"

# Compile trials: the products' options with one undone by a later option.
compile_trial() {
    name=$1 options=$2
    dir=$trial/$name
    cmake -S "$root" -B "$dir" --toolchain "$root/cmake/mingw-i686.cmake" \
        -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DTOLVANE_WERROR=OFF \
        "-DTOLVANE_SIZE_TRIAL=$options" >/dev/null
    cmake --build "$dir" --target TolvaneCmd Tolvane -j "$(nproc)" >/dev/null
    c=$(stat -c %s "$dir/app/TolvaneCmd.exe")
    g=$(stat -c %s "$dir/app/Tolvane.exe")
    echo "| $name | $c (+$((c - base_cmd))) | $g (+$((g - base_gui))) |"
}
compile_trial "-Os (here -O2)" "-O2"
compile_trial "no exceptions, no RTTI" "-fexceptions;-frtti"
compile_trial "no unwind tables" "-fasynchronous-unwind-tables;-funwind-tables"
compile_trial "no guarded statics" "-fthreadsafe-statics"
