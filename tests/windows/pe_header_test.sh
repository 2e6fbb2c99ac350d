#!/usr/bin/env bash
# What the Windows loader reads from each executable's PE header, as objdump reads it: the
# DllCharacteristics bits for ASLR (DYNAMIC_BASE 0x40, HIGH_ENTROPY_VA 0x20) and no-execute
# data (NX_COMPAT 0x100); the base relocations, without which a DYNAMIC_BASE executable
# cannot be moved after all; and no link time in the header (0 is 1 January 1970), so that
# two builds of one tree are the same.
set -euo pipefail
WIN="${QV_WINDOWS_BIN:?}"
status=0
for exe in qorvelint.exe qorvelint-xm.exe; do
  [ -f "$WIN/$exe" ] || { echo "FAIL: no $WIN/$exe: run scripts/build-windows" >&2; exit 1; }
  header=$(TZ=UTC x86_64-w64-mingw32-objdump -p "$WIN/$exe")
  flags=$(awk '$1 == "DllCharacteristics" { print $2 }' <<<"$header")
  [ -n "$flags" ] || { echo "FAIL: $exe: objdump shows no DllCharacteristics" >&2; exit 1; }
  # bit | name
  for bit in "0x40|DYNAMIC_BASE" "0x20|HIGH_ENTROPY_VA" "0x100|NX_COMPAT"; do
    if (((16#$flags & ${bit%|*}) == 0)); then
      echo "FAIL: $exe: DllCharacteristics $flags lacks ${bit#*|} (${bit%|*})" >&2
      status=1
    fi
  done
  # "Entry 5 ADDRESS SIZE Base Relocation Directory [.reloc]"
  relocs=$(awk '$1 == "Entry" && $2 == "5" { print $4 }' <<<"$header")
  if ! x86_64-w64-mingw32-objdump -h "$WIN/$exe" | grep -qE '^ +[0-9]+ \.reloc ' || ((16#${relocs:-0} == 0)); then
    echo "FAIL: $exe: no .reloc section or an empty base relocation directory (size ${relocs:-none})" >&2
    status=1
  fi
  stamp=$(sed -nE 's/^Time\/Date\t+//p' <<<"$header")
  if [[ "$stamp" != *" 00:00:00 1970" ]]; then
    echo "FAIL: $exe: the header carries a link time: $stamp" >&2
    status=1
  fi
  [ "$status" -eq 0 ] && echo "$exe: DllCharacteristics $flags, base relocations 0x$relocs bytes, no link time"
done
exit "$status"
