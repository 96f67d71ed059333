#!/bin/bash
# A program of the Windows build imports only DLLs that Windows itself ships: no MinGW run-time DLL
# may be needed beside it.
# Usage: imports.sh PROGRAM
set -u
allowed='^(ADVAPI32|COMCTL32|DDRAW|GDI32|KERNEL32|MSVCRT|OLE32|SHELL32|USER32|WINDOWSCODECS)\.DLL$'
names=$(i686-w64-mingw32-objdump -p "$1" | awk '/DLL Name:/ {print toupper($3)}') || exit 1
[ -n "$names" ] || { echo "FAIL: no import table read from $1"; exit 1; }
status=0
for name in $names; do
    if ! echo "$name" | grep -Eq "$allowed"; then
        echo "FAIL: $1 imports $name, which Windows does not ship"
        status=1
    fi
done
echo "imports: $(echo $names | tr '\n' ' ')"
exit $status
