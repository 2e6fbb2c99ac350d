#!/usr/bin/env bash
# OK without sound opens the show window at the chosen size; a key ends the show at once.
# Usage: show_window_test.sh [windowed|fullscreen]
. "$(dirname "$0")/lib.sh"
mode="${1:-windowed}"
start_x 1024x768x24

"$BIN/qorvelint" & pid=$!
dlg=$(wait_window Qorvelint)
# Uncheck "Ljud" (and "Storskärm" for a window): the boxes sit at 125,69 and 125,56 dialog units.
click_in "$dlg" 194 117
[ "$mode" = windowed ] && click_in "$dlg" 194 96
screenshot "dialog-$mode-choices"
focus_key "$dlg" Return
win=$(wait_window crap)
sleep 1
eval "$(xdotool getwindowgeometry --shell "$win")"
if [ "$mode" = windowed ]; then
  [ "$WIDTH" = 800 ] && [ "$HEIGHT" = 600 ] || fail "show window is ${WIDTH}x${HEIGHT}, want 800x600"
  [ "$X" = 112 ] && [ "$Y" = 84 ] || fail "show window at $X,$Y, want it centred at 112,84"
else
  [ "$WIDTH" = 1024 ] && [ "$HEIGHT" = 768 ] || fail "full-screen window is ${WIDTH}x${HEIGHT}, want the screen"
fi
screenshot "show-$mode"
kill -0 $pid 2>/dev/null || fail "the show ended by itself"
focus_key "$win" space
for _ in $(seq 1 50); do kill -0 $pid 2>/dev/null || break; sleep 0.1; done
kill -0 $pid 2>/dev/null && { kill $pid; fail "a key press did not end the show within 5 s"; }
code=0; wait $pid || code=$?
[ "$code" = 0 ] || fail "exit code $code after a key press"
echo "$mode show window ${WIDTH}x${HEIGHT} at $X,$Y; a key ended it with 0"
