#!/usr/bin/env bash
# The show raises the system timer's resolution to 1 ms while it runs and lowers it again
# when it ends: every timeBeginPeriod(1) it calls is matched by a timeEndPeriod(1) after it
# (Wine's relay trace of the two winmm calls, the show ended by a key).
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
# Only these two calls are traced (the key is read only with +relay).
key='HKCU\Software\Wine\Debug'
wine reg add "$key" /v RelayInclude /d 'winmm.timeBeginPeriod;winmm.timeEndPeriod' /f >/dev/null 2>&1
AT_EXIT+=("wine reg delete '$key' /v RelayInclude /f >/dev/null 2>&1")
WINEDEBUG=+relay start_show
answer_dialog window silent
sleep 3
keys_to crap space
wait_show 10
[ "$SHOW_CODE" = 0 ] || fail "exit code $SHOW_CODE after a key press"
grep -oE 'Call winmm\.time(Begin|End)Period\([0-9a-f]+\)' "$OUT/show-stderr.txt" | sed 's/^Call winmm\.//' >"$OUT/timer-calls.txt"
[ "$(head -n 1 "$OUT/timer-calls.txt")" = "timeBeginPeriod(00000001)" ] ||
  fail "the show did not raise the timer resolution to 1 ms: $(paste -sd' ' "$OUT/timer-calls.txt")"
[ "$(tail -n 1 "$OUT/timer-calls.txt")" = "timeEndPeriod(00000001)" ] &&
  [ "$(grep -c Begin "$OUT/timer-calls.txt")" = "$(grep -c End "$OUT/timer-calls.txt")" ] ||
  fail "the timer resolution was not lowered again: $(paste -sd' ' "$OUT/timer-calls.txt")"
echo "timer calls: $(paste -sd' ' "$OUT/timer-calls.txt"); exit code 0"
