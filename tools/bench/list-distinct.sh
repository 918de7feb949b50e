#!/bin/sh
# How long `TolvaneCmd list` takes when every driver names a DLL of its own
# that imports Windows' own DLLs, and how much memory `list --json` needs
# with ten times as many, each beside Wine's own `reg query` of the same key
# in the same run. Not a test: it prints figures and ratios.
#   tools/bench/list-distinct.sh [DRIVERS] [RUNS] [MEMORY_DRIVERS]
#   (defaults: 1000, 7 and 10000)
# The DLLs are copies of the prefix's own 32-bit system DLLs (SysWOW64),
# smallest first and round again when there are fewer than drivers; each
# copy is a file of its own with its own time stamp in its PE header, so no
# two are the same file or the same bytes. Needs the win32 build (cmake
# --preset win32 && cmake --build --preset win32 --target TolvaneCmd). Runs
# in a fresh 64-bit prefix of its own, build/win32/bench-distinct/prefix64,
# on a virtual display of its own.
set -eu
cd "$(dirname "$0")/../.."
drivers=${1:-1000}
runs=${2:-7}
many=${3:-10000}
build=build/win32
exe=$build/app/TolvaneCmd.exe
root=$(pwd)/$build/bench-distinct
if [ ! -f "$exe" ]; then
    echo "list-distinct: $exe is missing; build the win32 preset first" >&2
    exit 2
fi
if [ "$many" -lt "$drivers" ]; then
    echo "list-distinct: MEMORY_DRIVERS must be at least DRIVERS" >&2
    exit 2
fi

tools/wine/prefix.sh setup "$root" 64 >/dev/null
trap 'tools/wine/prefix.sh cleanup "$root"' EXIT INT TERM
WINEPREFIX=$root/prefix64
DISPLAY=$(cat "$root/display")
WINEDLLOVERRIDES="mscoree=;mshtml="
WINEDEBUG=-all
export WINEPREFIX DISPLAY WINEDLLOVERRIDES WINEDEBUG
bench=$WINEPREFIX/drive_c/bench
mkdir -p "$bench"
cp "$exe" "$bench/TolvaneCmd.exe"
cmd='C:\bench\TolvaneCmd.exe'

# Drivers FIRST to LAST (numbered from 1), each naming its own copy as its
# Driver and Setup DLL, registered in the 32-bit view.
add_drivers() {
    python3 - "$WINEPREFIX/drive_c/windows/syswow64" "$bench" "$1" "$2" "$root/drivers.reg" <<'EOF'
import os, struct, sys
system, out, first, last, reg = sys.argv[1], sys.argv[2], int(sys.argv[3]), int(sys.argv[4]), sys.argv[5]

def x86_dll(data):
    if len(data) < 0x40 or data[:2] != b"MZ":
        return None
    at = struct.unpack_from("<I", data, 0x3C)[0]
    if at + 24 > len(data) or data[at:at + 4] != b"PE\0\0":
        return None
    machine, = struct.unpack_from("<H", data, at + 4)
    flags, = struct.unpack_from("<H", data, at + 22)
    return at if machine == 0x14C and flags & 0x2000 else None

dlls = []
for name in sorted(os.listdir(system)):
    path = os.path.join(system, name)
    if name.lower().endswith(".dll") and os.path.isfile(path):
        with open(path, "rb") as f:
            head = f.read(4096)
        if x86_dll(head) is not None:
            dlls.append((os.path.getsize(path), name))
dlls.sort()
key = "HKEY_LOCAL_MACHINE\\SOFTWARE\\ODBC\\ODBCINST.INI"
lines = ["Windows Registry Editor Version 5.00", ""]
names = []
for i in range(first, last + 1):
    size, name = dlls[(i - 1) % len(dlls)]
    with open(os.path.join(system, name), "rb") as f:
        data = bytearray(f.read())
    at = x86_dll(data)
    stamp, = struct.unpack_from("<I", data, at + 8)
    struct.pack_into("<I", data, at + 8, stamp ^ i)
    copy = "d%05d_%s" % (i, name)
    with open(os.path.join(out, copy), "wb") as f:
        f.write(data)
    driver = "Bench Driver %05d" % i
    names.append(driver)
    lines += ["[%s\\%s]" % (key, driver),
              '"Driver"="C:\\\\bench\\\\%s"' % copy, '"Setup"="C:\\\\bench\\\\%s"' % copy,
              '"APILevel"="1"', '"ConnectFunctions"="YYN"', '"FileExtns"="*.tps"',
              '"UsageCount"=dword:00000001', ""]
lines.append("[%s\\ODBC Drivers]" % key)
lines += ['"%s"="Installed"' % n for n in names]
with open(reg, "w", newline="\r\n") as f:
    f.write("\n".join(lines) + "\n")
print(len(dlls))
EOF
}
sources=$(add_drivers 1 "$drivers")
wine reg import "$(winepath -w "$root/drivers.reg")" /reg:32 </dev/null >/dev/null 2>&1

# Every driver is listed and judged: no DLL of a valid file "cannot be read".
wine "$cmd" list --json </dev/null 2>/dev/null >"$root/list.json" || true
python3 - "$root/list.json" "$drivers" "$sources" <<'EOF'
import collections, json, sys
rows = [r for r in json.load(open(sys.argv[1], encoding="utf-8"))["drivers"]
        if r["name"].startswith("Bench Driver") and r["view"] == "32-bit"]
codes = collections.Counter(p["code"] for r in rows for p in r.get("problems", []))
print("%d drivers over copies of %s distinct system DLLs; problems found: %s" % (
    len(rows), sys.argv[3], ", ".join("%s %d" % c for c in sorted(codes.items())) or "none"))
if len(rows) != int(sys.argv[2]):
    sys.exit("list-distinct: list --json shows %d of %s drivers" % (len(rows), sys.argv[2]))
bad = [r["name"] for r in rows if r.get("dllProblem")]
if bad:
    sys.exit("list-distinct: %d drivers' own DLL was not judged, first %s" % (len(bad), bad[0]))
EOF

# Milliseconds of one run of the command, its output thrown away.
time_once() {
    start=$(date +%s%N)
    "$@" </dev/null >/dev/null 2>&1 || true
    end=$(date +%s%N)
    echo $(((end - start) / 1000000))
}
median() { tr ' ' '\n' | grep . | sort -n | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
# Peak resident set of one run, in kB: the largest of the processes it ran.
peak_kb() {
    python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
               stderr=subprocess.DEVNULL)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$@"
}

# Rounds of the three commands in turn, after one that warms the caches,
# so that a busy machine slows each of them alike.
key='HKLM\SOFTWARE\ODBC\ODBCINST.INI'
t_base="" t_list="" t_json=""
round=0
while [ $round -le "$runs" ]; do
    b=$(time_once wine reg query "$key" /s /reg:32)
    c=$(time_once wine "$cmd" list)
    d=$(time_once wine "$cmd" list --json)
    if [ $round -gt 0 ]; then t_base="$t_base $b" t_list="$t_list $c" t_json="$t_json $d"; fi
    round=$((round + 1))
done
baseline=$(echo "$t_base" | median)
list=$(echo "$t_list" | median)
json=$(echo "$t_json" | median)
echo "$drivers drivers, each its own DLL, in the 32-bit view of a fresh 64-bit Wine prefix;"
echo "median of $runs runs each:"
printf '  %-44s %7d ms   baseline\n' "reg query ODBCINST.INI /s /reg:32" "$baseline"
printf '  %-44s %7d ms   %s x baseline\n' "TolvaneCmd list" "$list" "$(ratio "$list" "$baseline")"
printf '  %-44s %7d ms   %s x baseline\n' "TolvaneCmd list --json" "$json" "$(ratio "$json" "$baseline")"

# The memory at MEMORY_DRIVERS drivers, each with its own DLL.
if [ "$many" -gt "$drivers" ]; then
    add_drivers $((drivers + 1)) "$many" >/dev/null
    wine reg import "$(winepath -w "$root/drivers.reg")" /reg:32 </dev/null >/dev/null 2>&1
fi
m_base="" m_json=""
round=0
while [ $round -lt 3 ]; do
    m_base="$m_base $(peak_kb wine reg query "$key" /s /reg:32)"
    m_json="$m_json $(peak_kb wine "$cmd" list --json)"
    round=$((round + 1))
done
mem_base=$(echo "$m_base" | median)
mem_json=$(echo "$m_json" | median)
echo "$many drivers, each its own DLL; peak resident set, median of 3 runs each:"
printf '  %-44s %7d kB   baseline\n' "reg query ODBCINST.INI /s /reg:32" "$mem_base"
printf '  %-44s %7d kB   %s x baseline\n' "TolvaneCmd list --json" "$mem_json" \
    "$(ratio "$mem_json" "$mem_base")"
