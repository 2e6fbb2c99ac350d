#!/usr/bin/env bash
# With no sound device (Wine's sound drivers switched off), choosing sound ends in the box
# "ERROR" saying "error 0 (lasterror)", "Couldn't initialize soundcard." and waveOut's reason;
# once it is dismissed the program exits with 1.
# shellcheck source=lib.sh
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24
export WINEDLLOVERRIDES="mscoree,mshtml=;winepulse.drv,winealsa.drv,wineoss.drv=d"

start_show
answer_dialog window
probe box ERROR | tr -d '\r' >"$OUT/no-sound-box.txt" || fail "no message box captioned ERROR"
screenshot no-sound-box
# waveOut reports no system error code (0), and gives its own words for what failed.
sed -n 2p "$OUT/no-sound-box.txt" | grep -qx 'error 0 (lasterror)' &&
  sed -n 3p "$OUT/no-sound-box.txt" | grep -qx "Couldn't initialize soundcard." &&
  sed -n 4p "$OUT/no-sound-box.txt" | grep -q . &&
  grep -q 'buttons=1' "$OUT/no-sound-box.txt" || fail "the box says: $(cat "$OUT/no-sound-box.txt")"
kill -0 "$SHOW_PID" 2>/dev/null || fail "the program ended before the box was dismissed"
keys_to ERROR Return
wait_show 10
[ "$SHOW_CODE" = 1 ] || fail "exit code $SHOW_CODE after the box, want 1"
echo "box \"ERROR\": $(sed -n '2,$p' "$OUT/no-sound-box.txt" | sed '/^$/d' | paste -sd/); exit code 1 once dismissed"
