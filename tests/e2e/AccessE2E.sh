#!/bin/sh
# Who can replace a driver's files, end to end under Wine: drivers laid out
# in folders of the prefix whose Unix modes set what Wine reports (the
# others' write bit becomes "Everyone: modify"), each installed with
# TolvaneCmd, then check and list --json.
# Usage: AccessE2E.sh WINE_ROOT ARCH TOLVANECMD_EXE TEST_DRIVER_DLL DOCTOR_FIXTURES_DIR
set -u
root=$1 arch=$2 exe=$3 testdriver=$4 fixtures=$5
run="$root/run"
drive="$root/prefix$arch/drive_c"
base="$drive/AclTest"
flagged="$drive/ProgramData/AclTest"
env_key='HKLM\SYSTEM\CurrentControlSet\Control\Session Manager\Environment'
failures=0
out=$(mktemp)

fail() {
    printf "FAIL: %s\n" "$*"
    failures=$((failures + 1))
}

# cmd EXPECTED_EXIT ARGS...: runs TolvaneCmd, its output in $out.
cmd() {
    expected=$1
    shift
    "$run" "$arch" "$exe" "$@" >"$out" 2>&1
    code=$?
    if [ "$code" != "$expected" ]; then
        fail "TolvaneCmd $* exited $code, not $expected"
        cat "$out"
    fi
}

# has TEXT: the last output holds TEXT (fixed string).
has() {
    grep -qF -- "$1" "$out" || {
        fail "no \"$1\" in:"
        cat "$out"
    }
}
hasnt() {
    if grep -qF -- "$1" "$out"; then
        fail "\"$1\" in:"
        cat "$out"
    fi
}

# What Wine reports is the Unix mode: every folder from the drive down is
# made safe first, so that only what a case opens is open.
rm -rf "$base" "$flagged"
mkdir -p "$base/safe" "$base/open" "$base/file" "$base/dep" "$base/mis" "$base/path" "$flagged"
chmod 755 "$drive" "$drive/ProgramData" "$base" "$base"/* "$flagged"
for d in safe open file; do cp "$testdriver" "$base/$d/c4otTST.dll"; done
cp "$testdriver" "$flagged/c4otTST.dll"
cp "$fixtures/c4otUSE.dll" "$base/dep/"
cp "$fixtures/full/c4otHLP.dll" "$base/path/"
cp "$fixtures/c4otMIS.dll" "$base/mis/"
chmod 644 "$base"/*/*.dll "$flagged/c4otTST.dll"
chmod o+w "$base/open" "$base/file/c4otTST.dll" "$base/path"

# The machine PATH with the writable folder at its end, put back afterwards.
path=$("$run" "$arch" reg query "$env_key" /v Path 2>/dev/null |
    sed -n 's/^ *Path *REG_[A-Z_]*SZ *//p' | tr -d '\r')
if [ -z "$path" ]; then
    echo "FAIL: the machine PATH could not be read"
    exit 1
fi
trap '"$run" "$arch" reg add "$env_key" /v Path /t REG_EXPAND_SZ /d "$path" /f >/dev/null 2>&1; rm -f "$out"' EXIT
"$run" "$arch" reg add "$env_key" /v Path /t REG_EXPAND_SZ /d "$path;C:\\AclTest\\path" /f >/dev/null 2>&1

# No broad group can touch it: healthy, so the drive and the prefix's own
# folders do not look writable either.
cmd 0 install --name "Acl Safe" --dll 'C:\AclTest\safe\c4otTST.dll'
cmd 0 check --name "Acl Safe"
has '"Acl Safe" is healthy.'

# A folder with the others' write bit: installed all the same, exit 4.
cmd 4 install --name "Acl Open" --dll 'C:\AclTest\open\c4otTST.dll'
has "dll-writable-by-users"
cmd 4 check --name "Acl Open"
has 'dll-writable-by-users: Everyone (S-1-1-0) holds "add file" on the folder C:\AclTest\open,'
has 'icacls "C:\AclTest\open" /inheritance:r /remove:g *S-1-1-0'

# The DLL file itself with the others' write bit.
cmd 4 install --name "Acl File" --dll 'C:\AclTest\file\c4otTST.dll'
cmd 4 check --name "Acl File"
has 'dll-writable-by-users: Everyone (S-1-1-0) holds "write data" on the Driver DLL C:\AclTest\file\c4otTST.dll itself'

# A dependency found in a writable folder on the machine PATH.
cmd 4 install --name "Acl Dep" --dll 'C:\AclTest\dep\c4otUSE.dll'
cmd 4 check --name "Acl Dep"
has 'dependency-writable-by-users: Everyone (S-1-1-0) holds "add file" on the folder C:\AclTest\path, which holds the DLL C:\AclTest\path\c4otHLP.dll (c4otUSE.dll -> c4otHLP.dll)'

# A dependency that is nowhere while the writable folder is searched.
cmd 4 install --name "Acl Mis" --dll 'C:\AclTest\mis\c4otMIS.dll'
cmd 4 check --name "Acl Mis"
has "dependency-missing:"
has 'dependency-plantable: The loader looks for c4otMIS.dll -> c4otGONE.dll in C:\AclTest\path,'

# Under ProgramData: a warning, exit 0.
cmd 0 install --name "Acl Flagged" --dll 'C:\ProgramData\AclTest\c4otTST.dll'
has "Warning: The Driver DLL C:\\ProgramData\\AclTest\\c4otTST.dll lies under"
cmd 0 check --name "Acl Flagged"
has "Warning: The Driver DLL"

# list --json carries the same codes, with the object and the group.
cmd 0 list --json
for code in dll-writable-by-users dependency-writable-by-users dependency-plantable dll-location-flagged; do
    has "\"code\": \"$code\""
done
has '"object": "C:\\AclTest\\open"'
has '"group": "Everyone"'

# Mended (the others' write bit taken away): healthy again.
chmod o-w "$base/open"
cmd 0 check --name "Acl Open"
hasnt "writable-by-users"

for name in "Acl Safe" "Acl Open" "Acl File" "Acl Dep" "Acl Mis" "Acl Flagged"; do
    "$run" "$arch" "$exe" remove --name "$name" >/dev/null 2>&1
done
rm -rf "$base" "$flagged"
[ "$failures" = 0 ] && echo "all cases passed"
exit "$failures"
