#!/usr/bin/env bash
# The shipped Linux programs carry Debian's hardening (dpkg-buildflags, hardening=+all), as
# hardening-check reads it: PIE, stack protector, fortified glibc calls, RELRO and BIND_NOW.
# Its control-flow check needs the IBT/SHSTK note, which the linker writes only when every
# object has it, and Debian 12's glibc start files (Scrt1.o, crti.o) do not: no program
# linked there passes it (/usr/bin/ls neither). In its place, main must begin with the
# endbr64 that -fcf-protection puts at every function's entry.
# Usage: hardening_test.sh BINDIR [HARDENING-CHECK OPTION...] (--nofortify where the build
# has no fortify: the sanitizer and Debug builds)
set -euo pipefail
bin="$1"
shift
status=0
for name in qorvelint qorvelint-xm qorvelint-capture; do
  exe="$bin/$name"
  if ! report=$(hardening-check --nocfprotection "$@" "$exe"); then
    echo "$report"
    status=1
  fi
  first=$(objdump -d --no-show-raw-insn --disassemble=main "$exe" | awk 'f == 1 { print; f = 2 } /<main>:/ { f = 1 }')
  if [[ "$first" != *endbr64* ]]; then
    echo "$name: main does not begin with endbr64 (built without -fcf-protection?): $first"
    status=1
  fi
done
[ "$status" -eq 0 ] && echo "hardened: qorvelint qorvelint-xm qorvelint-capture"
exit "$status"
