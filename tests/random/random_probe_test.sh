#!/usr/bin/env bash
# random_probe_test.sh web|windows PROBE: the first ten numbers after srand(12345) as the
# browser build (PROBE is its qv-random-probe.js, run by node) or the Windows build (its
# qv-random-probe.exe, run by Wine) draws them, against the numbers worked out from the
# generator's definition (state * 214013 + 2531011 mod 2^32, bits 16 to 30; random_test.cpp
# shows the first two by hand). On Windows the C runtime's own rand must give them too: it is
# the generator the scenes' sequence copies. Exit 77 when that build or its runner is missing.
set -euo pipefail
kind="$1" probe="$2"
expected="7584 19164 25795 22125 5828 23405 27477 5413 29072 23404"

[ -f "$probe" ] || { echo "SKIP: no $probe (build that build first)"; exit 77; }
case "$kind" in
  web)
    command -v node >/dev/null || { echo "SKIP: no node"; exit 77; }
    out=$(node "$probe")
    ;;
  windows)
    command -v wine >/dev/null || { echo "SKIP: Wine is not installed (scripts/build-windows installs it)"; exit 77; }
    export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
    mkdir -p "${WINEPREFIX:?}"
    out=$(wine "$probe" | tr -d '\r') || { echo "SKIP: Wine cannot run $probe here"; exit 77; }
    ;;
  *) echo "usage: random_probe_test.sh web|windows PROBE" >&2; exit 2 ;;
esac

ours=$(sed -n 1p <<<"$out")
runtime=$(sed -n 2p <<<"$out")
echo "$kind build, the scenes' sequence: $ours"
echo "$kind build, its C library's rand: $runtime"
[ "$ours" = "$expected" ] || { echo "FAIL: the $kind build draws $ours, not $expected" >&2; exit 1; }
if [ "$kind" = windows ] && [ "$runtime" != "$expected" ]; then
  echo "FAIL: the C runtime's rand under Wine draws $runtime, not $expected" >&2
  exit 1
fi
echo "the $kind build draws the expected ten numbers"
