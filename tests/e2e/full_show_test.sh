#!/usr/bin/env bash
# Left alone, the show ends by itself after 142 s with exit code 0.
. "$(dirname "$0")/lib.sh"
start_x 1024x768x24

"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
click_in "$dlg" 194 117   # no sound
click_in "$dlg" 194 96    # windowed
focus_key "$dlg" Return
wait_window crap >/dev/null
start=$(date +%s)
code=0; wait $pid || code=$?
elapsed=$(( $(date +%s) - start ))
[ "$code" = 0 ] || fail "exit code $code"
[ "$elapsed" -ge 141 ] && [ "$elapsed" -le 170 ] || fail "the show took ${elapsed}s, want about 142"
echo "the show ended by itself after ${elapsed}s with exit code 0"
