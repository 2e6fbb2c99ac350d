#!/usr/bin/env bash
# Each Windows executable stands alone: it imports only DLLs that come with Windows itself,
# no C or C++ runtime or threads library of the compiler's (-static).
set -euo pipefail
WIN="${QV_WINDOWS_BIN:?}"
system_dlls=" kernel32.dll user32.dll gdi32.dll opengl32.dll glu32.dll winmm.dll msvcrt.dll "
for exe in qorvelint.exe qorvelint-xm.exe; do
  [ -f "$WIN/$exe" ] || { echo "FAIL: no $WIN/$exe: run scripts/build-windows" >&2; exit 1; }
  dlls=$(x86_64-w64-mingw32-objdump -p "$WIN/$exe" | awk '/DLL Name:/ { print tolower($3) }')
  [ -n "$dlls" ] || { echo "FAIL: $exe: no imports found" >&2; exit 1; }
  for dll in $dlls; do
    case "$system_dlls" in
      *" $dll "*) ;;
      *) echo "FAIL: $exe imports $dll, which Windows does not have" >&2; exit 1 ;;
    esac
  done
  echo "$exe ($(stat -c %s "$WIN/$exe") bytes) imports only ${dlls//$'\n'/ }"
done
